#pragma once

// A checkpoint: the audit trail's head at a moment, signed (CMS, SHA-256)
// with the site's report signing identity, so that a copy kept where the
// desks cannot write shows later whether the trail was cut or rebuilt since.

#include "library/LoggerLibrary.h"
#include "reports/ReportSigning.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Checkpoint {

// The signed text that names the head.
QByteArray Text(const Library::ChainHead &head, const QString &libraryUri);

// Signs text with the identity through the NSS tools' cmsutil; the DER
// message, or nullopt with error.
std::optional<QByteArray> Sign(const QByteArray &text, const TSigningIdentity &identity, QString &error);

// The head a checkpoint names when its single signature is valid and its
// signer trusted as reports are ([verify] of the deployment: the NSS
// database's trust flags, or the certificate's SHA-256 listed); nullopt with
// error otherwise. signerSha256: the signer's
// certificate, when it could be read.
std::optional<Library::ChainHead> Read(const QByteArray &message, const TVerifyTrust &trust,
                                       QString &signerSha256, QString &error);

} // namespace Checkpoint
