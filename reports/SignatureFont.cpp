#include "reports/SignatureFont.h"

// libharu is built without HPDF_SHARED on Debian: its objects' structures
// (the document's catalog, cross-reference and memory manager, a font's
// attributes and writer) are public, and this reuses them.

namespace {
// poppler takes a default-resources font whose key starts with "popplerfont"
// and whose /BaseFont is "Helvetica " (its family, a space, no style).
constexpr char FontKey[] = "popplerfont";

// Without entries for the line breaks of a signature's text poppler cannot
// map them to codes of an 8-bit font and looks for a system font for them.
constexpr char LineBreakCMap[] = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                                 "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                                 "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                                 "2 beginbfchar\n<0A> <000A>\n<0D> <000D>\nendbfchar\n"
                                 "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

HPDF_STATUS (*reportFontWrite)(HPDF_Dict, HPDF_Stream) = nullptr;

// libharu does not escape a blank in a name: the name goes out by hand,
// then the report font's own /Widths and /Encoding.
HPDF_STATUS WriteSignatureFont(HPDF_Dict signatureFont, HPDF_Stream stream)
{
    const HPDF_STATUS status = HPDF_Stream_WriteStr(stream, "/BaseFont /Helvetica#20\012");
    return status != HPDF_OK ? status : reportFontWrite(signatureFont, stream);
}

// The report font, written before, has made its descriptor (with the font
// file) by the time this one is written.
HPDF_STATUS AddReportFontDescriptor(HPDF_Dict signatureFont)
{
    const auto attributes = static_cast<HPDF_FontAttr>(signatureFont->attr);
    return attributes->fontdef->descriptor
               ? HPDF_Dict_Add(signatureFont, "FontDescriptor", attributes->fontdef->descriptor)
               : HPDF_INVALID_OBJECT;
}

void MarkEveryCode(HPDF_Font font)
{
    for (int code = 32; code < 256; ++code) {
        const HPDF_BYTE character = HPDF_BYTE(code);
        HPDF_Font_TextWidth(font, &character, 1);
    }
}

HPDF_Dict SignatureFont(HPDF_Doc document, HPDF_Font font)
{
    HPDF_Dict signatureFont = HPDF_Dict_New(document->mmgr);
    HPDF_Dict toUnicode = HPDF_DictStream_New(document->mmgr, document->xref);
    if (!signatureFont || !toUnicode || HPDF_Xref_Add(document->xref, signatureFont) != HPDF_OK)
        return nullptr;
    toUnicode->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    const bool built =
        HPDF_Dict_AddName(signatureFont, "Type", "Font") == HPDF_OK &&
        HPDF_Dict_AddName(signatureFont, "Subtype", "TrueType") == HPDF_OK &&
        HPDF_Dict_Add(signatureFont, "FirstChar", HPDF_Number_New(document->mmgr, 32)) == HPDF_OK &&
        HPDF_Dict_Add(signatureFont, "LastChar", HPDF_Number_New(document->mmgr, 255)) == HPDF_OK &&
        HPDF_Stream_WriteStr(toUnicode->stream, LineBreakCMap) == HPDF_OK &&
        HPDF_Dict_Add(signatureFont, "ToUnicode", toUnicode) == HPDF_OK;
    // The report font's attributes are shared, not owned: no free function.
    signatureFont->attr = font->attr;
    reportFontWrite = font->write_fn;
    signatureFont->write_fn = WriteSignatureFont;
    signatureFont->before_write_fn = AddReportFontDescriptor;
    return built ? signatureFont : nullptr;
}
} // namespace

bool OfferReportFontForSignatures(HPDF_Doc document, HPDF_Font font)
{
    MarkEveryCode(font);
    const HPDF_Dict signatureFont = SignatureFont(document, font);
    HPDF_Dict fonts = HPDF_Dict_New(document->mmgr);
    HPDF_Dict resources = HPDF_Dict_New(document->mmgr);
    HPDF_Dict form = HPDF_Dict_New(document->mmgr);
    if (!signatureFont || !fonts || !resources || !form)
        return false;
    // Indirect: signing updates the form in place.
    return HPDF_Dict_Add(fonts, FontKey, signatureFont) == HPDF_OK &&
           HPDF_Dict_Add(resources, "Font", fonts) == HPDF_OK &&
           HPDF_Xref_Add(document->xref, form) == HPDF_OK &&
           HPDF_Dict_Add(form, "Fields", HPDF_Array_New(document->mmgr)) == HPDF_OK &&
           HPDF_Dict_Add(form, "DR", resources) == HPDF_OK &&
           HPDF_Dict_Add(document->catalog, "AcroForm", form) == HPDF_OK;
}
