#pragma once

// The report's own embedded font offered to the signatures that will be
// added to the report: poppler (22.12) draws a signature's appearance with
// a font of the form's default resources when one is there, and otherwise
// embeds a whole system font, half a megabyte, in every signature.

#include <hpdf.h>

// Adds the /AcroForm with that font to the document; call after the report
// font is loaded. Every code of the font's 8-bit encoding is marked used, so
// that whatever a signature writes has its glyph embedded.
bool OfferReportFontForSignatures(HPDF_Doc document, HPDF_Font font);
