/*
 * Puts a copied block on the clipboard as QMimeData with two formats: the program's block bytes
 * and text/plain. The text comes from a renderer that is called at most once, on the first request
 * for text. blockOf and textOf read the two formats back from any clipboard contents.
 */
#include "clipboard_data.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vexa::shell {
namespace {

// A function-local static builds each type string once, at first use.
const QString& blockType() {
    static const QString type = QString::fromLatin1(kBlockMimeType);
    return type;
}

const QString& textType() {
    static const QString type = QStringLiteral("text/plain");
    return type;
}

} // namespace

ClipboardData::ClipboardData(const std::vector<std::uint8_t>& block,
                             platform::Host::TextRenderer text)
    : block_(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())),
      renderText_(std::move(text)) {}

QStringList ClipboardData::formats() const {
    return {blockType(), textType()};
}

bool ClipboardData::hasFormat(const QString& mimeType) const {
    return mimeType == blockType() || mimeType == textType();
}

// The block is answered as the stored bytes. Text is rendered on the first request and kept in the
// mutable text_, so later requests reuse it. Without a renderer, and for any other type, the
// request goes to the base class.
QVariant ClipboardData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == blockType())
        return block_;
    if (mimeType == textType() && renderText_) {
        if (!text_) {
            const std::u16string text = renderText_();
            text_ = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        }
        return *text_;
    }
    return QMimeData::retrieveData(mimeType, type);
}

std::optional<std::vector<std::uint8_t>> blockOf(const QMimeData* data) {
    if (!data || !data->hasFormat(blockType()))
        return std::nullopt;
    const QByteArray bytes = data->data(blockType());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// hasText checks for text/plain. The QString's UTF-16 code units are copied one for one into the
// u16string.
std::optional<std::u16string> textOf(const QMimeData* data) {
    if (!data || !data->hasText())
        return std::nullopt;
    const QString text = data->text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

} // namespace vexa::shell
