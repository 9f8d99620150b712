#pragma once
// What the program puts on the clipboard: its own block format beside a plain text that is
// rendered only when someone asks for it, since the text of a large block is costly to build
// and most pastes go back into the program itself.

#include "platform/platform.h"

#include <QMimeData>

#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::shell {

// The MIME type of the program's block format.
inline constexpr char kBlockMimeType[] = "application/x-vexa-block";

class ClipboardData final : public QMimeData {
public:
    ClipboardData(const std::vector<std::uint8_t>& block, platform::Host::TextRenderer text);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray block_;
    platform::Host::TextRenderer renderText_;
    mutable std::optional<QString> text_; // rendered once, at the first request
};

// The block of clipboard contents, none when they hold no block.
std::optional<std::vector<std::uint8_t>> blockOf(const QMimeData* data);
// Their plain text, none when they hold no text.
std::optional<std::u16string> textOf(const QMimeData* data);

} // namespace vexa::shell
