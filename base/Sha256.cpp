#include "base/Sha256.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

namespace {
// libcrypto's digest uses the processor's SHA instructions: Qt's own took most
// of the time of storing a download in the library. Qt's stays as the fallback
// should libcrypto refuse.
QByteArray Sha256(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) == 1)
        return QByteArray(reinterpret_cast<const char *>(digest), int(length));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
} // namespace

QString Sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(Sha256(bytes).toHex());
}
