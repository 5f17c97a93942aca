#pragma once

// Which of the two languages the texts are shown in now: Russian is the
// source, English comes from the catalogue when it is installed. Texts that
// come from elsewhere in both languages (a deployment file's) follow it.
namespace Language {
bool EnglishInUse();
}
