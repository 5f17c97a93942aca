#pragma once

// Registers the embedded images (:/images) and the translation catalogue
// (:/translations). Resources in a static library are only linked in when
// something calls this; the program and the widget tests do.
namespace Resources {
void init();
}
