// Files from tasks: parts of file names, existence and deletion, and the one text file a
// task may have open. Text files are written as UTF-16 with a byte-order mark and CR LF line
// ends; reading also takes UTF-8, and the workbook's ANSI code page, when there is no mark.

#include "paths.h"
#include "task_functions.h"
#include "task_support.h"

#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::task_functions {
namespace {

// ReadLn gives at most this many code units of a line; the rest comes with the next ReadLn.
constexpr std::size_t kMaxLineLength = 999;
// Written text is kept in memory up to this many bytes before it goes to the file.
constexpr std::size_t kWriteBuffer = 64 * 1024;
constexpr char kUtf16Mark[] = {'\xFF', '\xFE'};
constexpr char kUtf8Mark[] = {'\xEF', '\xBB', '\xBF'};

enum class TextMode : std::uint8_t { Closed, Writing, Reading };

struct TextFile {
    TextMode mode = TextMode::Closed;
    platform::File file;     // while writing
    std::string unwritten;   // encoded text not yet in the file
    std::u16string contents; // while reading: the whole file, decoded
    std::size_t position = 0;
};

TextFile& textFile() {
    static TextFile file;
    return file;
}

void flush(TextFile& text) {
    if (text.mode == TextMode::Writing && !text.unwritten.empty())
        text.file.write(text.unwritten.data(), text.unwritten.size());
    text.unwritten.clear();
}

void close(TextFile& text) {
    flush(text);
    text = TextFile{};
}

// ---- decoding what was read -------------------------------------------------------------------
std::u16string fromUtf16(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x06 ? 2
                                   : (lead >> 4) == 0x0E ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// Text in an ANSI code page, through the C library's converter; bytes it cannot convert
// become U+FFFD.
std::u16string fromCodePage(std::string_view bytes, int codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    const iconv_t converter = ::iconv_open("UTF-16LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return model::utf16FromUtf8(bytes);
    std::u16string text;
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char16_t unit[4];
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(unit);
        std::size_t outLeft = sizeof unit;
        const std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(unit, (sizeof unit - outLeft) / 2);
        if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
            text += u'\uFFFD';
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(converter);
    return text;
}

std::u16string decodedText(std::string_view bytes, int codePage) {
    if (bytes.starts_with(std::string_view(kUtf16Mark, 2)))
        return fromUtf16(bytes.substr(2));
    if (bytes.starts_with(std::string_view(kUtf8Mark, 3)))
        return model::utf16FromUtf8(bytes.substr(3));
    if (isValidUtf8(bytes))
        return model::utf16FromUtf8(bytes);
    return fromCodePage(bytes, codePage);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    platform::File file = platform::openForReading(path);
    if (!file.isOpen())
        return false;
    char block[16384];
    while (true) {
        const ssize_t count = ::read(file.descriptor(), block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        bytes.append(block, static_cast<std::size_t>(count));
    }
}

// ---- OpenText, WriteLn, ReadLn, CloseText ----------------------------------------------------
// Mode 2 reads an existing file; any other mode creates (or empties) the file for writing and
// starts it with the byte-order mark. A file still open is closed first, so nothing written
// to it is lost.
bool openText(const model::Workbook& book, const std::string& path, bool forReading) {
    TextFile& text = textFile();
    close(text);
    // A file that cannot be opened answers FALSE; it is no error of the run.
    const model::PendingErrorScope quiet;
    if (forReading) {
        std::string bytes;
        if (!readWholeFile(path, bytes))
            return false;
        text.contents = decodedText(bytes, book.codePage());
        text.mode = TextMode::Reading;
        return true;
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    text.file = platform::File(descriptor);
    text.unwritten.assign(kUtf16Mark, sizeof kUtf16Mark);
    text.mode = TextMode::Writing;
    return true;
}

void openTextFunction(Evaluator& e) {
    const int mode = e.argumentCount() >= 2 ? e.takeInteger() : 1;
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushBoolean(openText(e.workbook(), resolvedPath(e.workbook(), name), mode == 2));
}

void appendUtf16(std::string& bytes, std::u16string_view text) {
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
}

void writeLn(Evaluator& e) {
    const std::u16string line = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    TextFile& text = textFile();
    if (text.mode != TextMode::Writing) {
        e.pushError(ErrorValue::NA);
        return;
    }
    appendUtf16(text.unwritten, line);
    appendUtf16(text.unwritten, u"\r\n");
    if (text.unwritten.size() >= kWriteBuffer)
        flush(text);
    e.pushValue(CellValue::empty());
}

// A line ends at LF, a CR before it being part of the end.
void readLn(Evaluator& e) {
    TextFile& text = textFile();
    if (text.mode != TextMode::Reading || text.position >= text.contents.size()) {
        e.pushError(ErrorValue::NA);
        return;
    }
    const std::u16string_view rest = std::u16string_view(text.contents).substr(text.position);
    const std::size_t end = std::min(rest.find(u'\n'), rest.size());
    std::u16string_view line = rest.substr(0, end);
    std::size_t consumed = end + (end < rest.size() ? 1 : 0);
    if (line.ends_with(u'\r'))
        line.remove_suffix(1);
    if (line.size() > kMaxLineLength) {
        // A piece never ends inside a surrogate pair: the pair's first half waits too.
        const std::size_t cut =
            kMaxLineLength - (model::isHighSurrogate(line[kMaxLineLength - 1]) ? 1 : 0);
        line = line.substr(0, cut);
        consumed = cut;
    }
    text.position += consumed;
    e.pushText(line);
}

void closeText(Evaluator& e) {
    close(textFile());
    e.pushValue(CellValue::empty());
}

// ---- FileName, ExistFile, DeleteFile -----------------------------------------------------------
void fileName(Evaluator& e) {
    const int type = e.argumentCount() >= 2 ? e.takeInteger() : 1;
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushText(fileNamePart(name, type));
}

// A folder is no file.
void existFile(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    struct stat status {};
    const std::string path = resolvedPath(e.workbook(), name);
    e.pushBoolean(::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode));
}

void deleteFile(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushBoolean(::unlink(resolvedPath(e.workbook(), name).c_str()) == 0);
}

} // namespace

void flushTaskTextFile() {
    flush(textFile());
}

void closeTaskTextFile() {
    close(textFile());
}

void installFileFunctions() {
    install(FunctionId::OpenText, openTextFunction);
    install(FunctionId::WriteLn, writeLn);
    install(FunctionId::ReadLn, readLn);
    install(FunctionId::CloseText, closeText);
    install(FunctionId::FileName, fileName);
    install(FunctionId::ExistFile, existFile);
    install(FunctionId::DeleteFile, deleteFile);
}

} // namespace vexa::task_functions
