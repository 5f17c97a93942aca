#pragma once

// The readers the smart-card service knows, asked through a context of its
// own. The detector picks the program's reader with it; the reader selection
// dialog fills its list from it.

#include <QStringList>

class PcscReader;

namespace ReaderList {
// The reader names in the service's order; none when the service is absent or lists none.
QStringList Available();
// The first listed reader becomes `reader`'s name. With none listed the name
// is empty, so that the first reader to appear later is taken.
void ChooseFirst(PcscReader &reader);
} // namespace ReaderList
