#pragma once

// Header only: the template the series' tests and benchmark configure their
// loggers with, as SAVE TEMPLATE writes it for an alarm logger.

#include <QByteArray>

namespace SeriesFixtures {

inline const QByteArray AlarmTemplate =
    R"(<Tevrok-Vialto-NFC-A STOREMODE="0" TUP="8" TIMEUP="30" TDOWN="2" TIMEDOWN="30" COMPANY="ООО «Северфарм»" )"
    R"(PRODUCT="Вакцины" PERSON="Смирнова А. П." PERIOD="10" DELAY="0" BUTTON="1" DATE="1" MONTH="1" YEAR="25" )"
    R"(HOURS="0" MINUTES="0" LINESPERPAGE="60" UTCH="3" UTCM="0"/>)";

} // namespace SeriesFixtures
