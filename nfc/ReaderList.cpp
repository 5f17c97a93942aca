/*
 * Lists the readers through a short-lived context, so the program's own PcscReader keeps its
 * context and card handle untouched while a list is fetched.
 */
#include "nfc/ReaderList.h"

#include "nfc/PcscApi.h"
#include "nfc/PcscReader.h"

namespace ReaderList {

QStringList Available()
{
    PcscApi &pcsc = PcscApi::Current();
    SCARDCONTEXT context = 0;
    if (pcsc.EstablishContext(SCARD_SCOPE_USER, &context) != SCARD_S_SUCCESS)
        return {};
    QByteArray multiString;
    const LONG status = pcsc.ListReaders(context, multiString);
    pcsc.ReleaseContext(context);
    return status == SCARD_S_SUCCESS ? PcscReader::SplitReaderList(multiString) : QStringList();
}

void ChooseFirst(PcscReader &reader)
{
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    reader.SetReaderName(Available().value(0));
}

} // namespace ReaderList
