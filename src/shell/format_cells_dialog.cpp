/*
 * Builds the Format Cells dialog from the active cell's format and applies only what the user
 * changed. The constructor reads that format once into opening_, then each page builder creates
 * its controls preset from it and registers one Field per control through addField, addFaceField
 * or addSizeField. Each Field keeps the control's opening state, a test for whether it changed,
 * and a store that writes the control's value into a CellFormat. accept() copies opening_, runs
 * the store of every changed field in registration order, marks that field's FormatGroup, and
 * calls editing::formatCells only when some group is marked. The shown tab is kept in a file-level
 * variable, so the dialog reopens on the last page.
 */
#include "shell/format_cells_dialog.h"

#include "display/display.h"
#include "shell/command_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <span>

namespace vexa::shell {
namespace {

using editing::CellFormat;
using editing::FormatGroup;
using model::BorderSide;
using model::StyleField;

// A list entry and the value of the style field it stands for.
struct Entry {
    // The text shown in the list, read as Latin-1.
    const char* label;
    // Kept as the item's data, so a store receives this number and not the entry's position in the
    // list.
    int value;
};

// The values skip from 3 to 6, so position and value differ: a cell whose value is 6 selects the
// fifth entry, index 4, because valueList looks the entry up by its data.
constexpr Entry kHorizontalAlignments[] = {
    {"General", 0}, {"Left", 1}, {"Center", 2}, {"Right", 3}, {"Center across selection", 6}};
constexpr Entry kVerticalAlignments[] = {{"Top", 0}, {"Center", 1}, {"Bottom", 2}};
// A rotation not in this table leaves the list with no selection, and the field then counts as
// changed only once the user picks an entry.
constexpr Entry kRotations[] = {
    {"None", 0}, {"90 degrees", 90}, {"180 degrees", 180}, {"Stacked vertically", 255}};
// The line styles of the files the workbook exchanges.
constexpr Entry kBorderLines[] = {{"None", 0},
                                  {"Thin", 1},
                                  {"Medium", 2},
                                  {"Dashed", 3},
                                  {"Dotted", 4},
                                  {"Thick", 5},
                                  {"Double", 6},
                                  {"Hair", 7},
                                  {"Medium dashed", 8},
                                  {"Dash dot", 9},
                                  {"Medium dash dot", 10},
                                  {"Dash dot dot", 11},
                                  {"Medium dash dot dot", 12},
                                  {"Slanted dash dot", 13}};
// Here each value equals its position, but the list is still searched and read by data, like the
// others.
constexpr Entry kFillPatterns[] = {{"None", 0},
                                   {"Solid", 1},
                                   {"50% gray", 2},
                                   {"75% gray", 3},
                                   {"25% gray", 4},
                                   {"Horizontal stripe", 5},
                                   {"Vertical stripe", 6},
                                   {"Reverse diagonal stripe", 7},
                                   {"Diagonal stripe", 8},
                                   {"Diagonal crosshatch", 9},
                                   {"Thick diagonal crosshatch", 10},
                                   {"Thin horizontal stripe", 11},
                                   {"Thin vertical stripe", 12},
                                   {"Thin reverse diagonal stripe", 13},
                                   {"Thin diagonal stripe", 14},
                                   {"Thin horizontal crosshatch", 15},
                                   {"Thin diagonal crosshatch", 16},
                                   {"12.5% gray", 17},
                                   {"6.25% gray", 18}};

// One row of the Borders page: the side it edits, the prefix of its two controls' object names,
// and the row label.
struct Side {
    BorderSide side;
    const char* name;
    const char* label;
};
// The grid rows follow this order, Top in row 1 down to Right in row 4; "top" names the controls
// "topLine" and "topColour".
constexpr Side kSides[] = {{BorderSide::Top, "top", "Top:"},
                           {BorderSide::Left, "left", "Left:"},
                           {BorderSide::Bottom, "bottom", "Bottom:"},
                           {BorderSide::Right, "right", "Right:"}};

// The indent takes four bits of the style.
constexpr int kMostIndent = 15;
// Font sizes in points, as the row heights allow them.
constexpr int kLeastPoints = 1;
// The same bounds are checked by typedFontHeight and shown in the out-of-range message.
constexpr int kMostPoints = 409;
// Font heights are kept in twentieths of a point: a height of 220 shows as 11 points, and a typed
// 10.5 stores 210.
constexpr double kTwipsPerPoint = 20;

// The page shown last, opened again the next time in this run of the program.
int lastPage = 0;

// Each entry's value becomes the item data, and the selection is found by that data rather than by
// position.
QComboBox* valueList(const QString& name, std::span<const Entry> entries, int value,
                     QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (const Entry& entry : entries)
        list->addItem(QString::fromLatin1(entry.label), entry.value);
    list->setCurrentIndex(list->findData(value)); // -1, no selection, for a value not listed
    return list;
}

// The named colours; the entry value is the list position.
QComboBox* colourList(const QString& name, int position, QWidget* parent) {
    // Item data is the position in kColourNames, so for these lists the data a store receives
    // equals the current index.
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (std::size_t at = 0; at < model::kColourNames.size(); ++at) {
        const std::string_view colour = model::kColourNames[at];
        list->addItem(QString::fromLatin1(colour.data(), static_cast<qsizetype>(colour.size())),
                      static_cast<int>(at));
    }
    // The caller passes a list position already converted from the stored colour by one of the
    // listPositionOf functions.
    list->setCurrentIndex(position);
    return list;
}

// A check box with the given object name, checked when on is true.
QCheckBox* switchBox(const char* name, const QString& label, bool on, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

// The installed faces that fit a font record, with the cell's own face even when it is not
// installed.
QStringList faceNames(const QString& own) {
    // The cell's own face goes in first so it can be selected even if it is not installed or is
    // longer than the limit.
    QStringList faces;
    faces.append(own);
    for (const QString& face : QFontDatabase::families()) {
        // Only faces whose length fits kMaxFaceNameLength are offered, so any face chosen from the
        // list fits the record.
        if (face.size() <= static_cast<qsizetype>(model::kMaxFaceNameLength))
            faces.append(face);
    }
    // Drops the installed copy of the cell's own face, keeping one entry per name.
    faces.removeDuplicates();
    // After sorting, the own face is no longer first; fontPage selects it by its text.
    faces.sort(Qt::CaseInsensitive);
    return faces;
}

// Sets the bit when on is non-zero and clears it when zero; the cast narrows the int result of the
// bit operations back to 16 bits.
void setFontBit(model::FontRecord& font, std::uint16_t bit, int on) {
    font.attributes =
        static_cast<std::uint16_t>(on ? (font.attributes | bit) : (font.attributes & ~bit));
}

// Needs an active sheet, since it is dereferenced; the format is taken from the style of the
// sheet's active cell.
CellFormat activeCellFormat(const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    return editing::cellFormatOf(
        book, sheet.formatStyle(sheet.view().activeColumn, sheet.view().activeRow));
}

int styleValue(const CellFormat& format, StyleField field) {
    return model::styleField(format.style, field);
}

} // namespace

// The page builders below all preset their controls from opening_, so they run in the body, after
// it is set.
FormatCellsDialog::FormatCellsDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), opening_(activeCellFormat(book)) {
    setWindowTitle(QStringLiteral("Format Cells"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // All six page names stay in sight: the dialog grows to the tab row instead of scrolling it.
    pages_->tabBar()->setUsesScrollButtons(false);
    pages_->addTab(numberPage(), QStringLiteral("Number"));
    pages_->addTab(alignmentPage(), QStringLiteral("Alignment"));
    pages_->addTab(fontPage(), QStringLiteral("Font"));
    pages_->addTab(bordersPage(), QStringLiteral("Borders"));
    pages_->addTab(fillPage(), QStringLiteral("Fill"));
    pages_->addTab(protectionPage(), QStringLiteral("Protection"));
    // Set only after all six tabs exist, so the remembered index names a real page.
    pages_->setCurrentIndex(lastPage);
    // Updated on every switch, so the page is remembered even when the dialog is cancelled.
    connect(pages_, &QTabWidget::currentChanged, this, [](int page) { lastPage = page; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(okCancelButtons(*this));
}

QWidget* FormatCellsDialog::numberPage() {
    auto* page = new QWidget;
    numberFormat_ = new QListWidget(page);
    numberFormat_->setObjectName(QStringLiteral("numberFormat"));
    // Lists every format of the book in index order, so a row number is the format index.
    for (int index = 0; index < book_.formatCount(); ++index)
        numberFormat_->addItem(
            QString::fromStdU16String(display::numberFormatCode(book_.format(index))));
    const int format = styleValue(opening_, StyleField::NumberFormat);
    // An index beyond the book's formats selects no row; the field's opening row is then -1 and it
    // stays unchanged unless the user picks a format.
    numberFormat_->setCurrentRow(format < book_.formatCount() ? format : -1);
    sample_ = new QLabel(page);
    sample_->setObjectName(QStringLiteral("sample"));
    // Called once before the signal is connected, so the sample matches the opening selection.
    showSample();
    connect(numberFormat_, &QListWidget::currentRowChanged, this, &FormatCellsDialog::showSample);
    addField(numberFormat_, FormatGroup::Number, [](CellFormat& chosen, int row) {
        model::setStyleField(chosen.style, StyleField::NumberFormat, row);
    });
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Format:"), numberFormat_);
    form->addRow(QStringLiteral("Sample:"), sample_);
    return page;
}

// The active cell's value as the chosen format shows it.
void FormatCellsDialog::showSample() {
    // No selected format leaves the sample empty.
    const int row = numberFormat_->currentRow();
    if (row < 0) {
        sample_->clear();
        return;
    }
    const model::Sheet& sheet = *book_.activeSheet();
    model::CellValue value;
    // The active cell's value is read fresh each time, so the sample follows whichever format row
    // is chosen.
    sheet.valueAt(sheet.view().activeColumn, sheet.view().activeRow, value);
    sample_->setText(
        QString::fromStdU16String(display::formatValue(value, book_.format(row)).text));
}

QWidget* FormatCellsDialog::alignmentPage() {
    auto* page = new QWidget;
    auto* horizontal = valueList(QStringLiteral("horizontal"), kHorizontalAlignments,
                                 styleValue(opening_, StyleField::HorizontalAlignment), page);
    auto* vertical = valueList(QStringLiteral("vertical"), kVerticalAlignments,
                               styleValue(opening_, StyleField::VerticalAlignment), page);
    auto* wrap = switchBox("wrap", QStringLiteral("Wrap text"),
                           styleValue(opening_, StyleField::Wrap) != 0, page);
    auto* rotation = valueList(QStringLiteral("rotation"), kRotations,
                               styleValue(opening_, StyleField::Rotation), page);
    auto* indent = new QSpinBox(page);
    indent->setObjectName(QStringLiteral("indent"));
    // Matches the four bits the indent has in the style.
    indent->setRange(0, kMostIndent);
    indent->setValue(styleValue(opening_, StyleField::Indent));
    auto* shrink = switchBox("shrink", QStringLiteral("Shrink to fit"),
                             styleValue(opening_, StyleField::ShrinkToFit) != 0, page);

    // Builds one store per style field; each returned store keeps its own copy of field.
    const auto toStyle = [](StyleField field) -> Store {
        return [field](CellFormat& chosen, int value) {
            model::setStyleField(chosen.style, field, value);
        };
    };
    addField(horizontal, FormatGroup::Alignment, toStyle(StyleField::HorizontalAlignment));
    addField(vertical, FormatGroup::Alignment, toStyle(StyleField::VerticalAlignment));
    addField(wrap, FormatGroup::Alignment, toStyle(StyleField::Wrap));
    // Rotation, indent and shrink mark the Orientation group, while horizontal, vertical and wrap
    // mark Alignment, so accept applies each group only when one of its own fields changed.
    addField(rotation, FormatGroup::Orientation, toStyle(StyleField::Rotation));
    addField(indent, FormatGroup::Orientation, toStyle(StyleField::Indent));
    addField(shrink, FormatGroup::Orientation, toStyle(StyleField::ShrinkToFit));

    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Horizontal:"), horizontal);
    form->addRow(QStringLiteral("Vertical:"), vertical);
    form->addRow(wrap);
    form->addRow(QStringLiteral("Rotation:"), rotation);
    form->addRow(QStringLiteral("Indent:"), indent);
    form->addRow(shrink);
    return page;
}

QWidget* FormatCellsDialog::fontPage() {
    // Kept in a member so accept can bring this page forward when the typed size is refused.
    fontPage_ = new QWidget;
    const model::FontRecord& font = opening_.font;
    const QString face = QString::fromStdU16String(model::faceName(font));
    auto* faces = new QComboBox(fontPage_);
    faces->setObjectName(QStringLiteral("face"));
    faces->addItems(faceNames(face));
    // The face is always present, since faceNames adds it.
    faces->setCurrentIndex(faces->findText(face));
    size_ = new QLineEdit(fontPage_);
    size_->setObjectName(QStringLiteral("size"));
    // The opening text is remembered so sizeChanged can tell an edited size by comparing text
    // alone.
    openingSize_ =
        QString::fromStdU16String(display::fixedText(font.height / kTwipsPerPoint, 2, true));
    size_->setText(openingSize_);
    // Bold is shown for any weight at or above kBold; a changed box stores exactly kBold or
    // kNormal.
    auto* bold = switchBox("bold", QStringLiteral("Bold"), font.weight >= model::kBold, fontPage_);
    auto* italic = switchBox("italic", QStringLiteral("Italic"),
                             (font.attributes & model::kItalic) != 0, fontPage_);
    // Any non-zero underline checks the box; an untouched box keeps the cell's own underline
    // value, because unchanged fields are not stored.
    auto* underline =
        switchBox("underline", QStringLiteral("Underline"), font.underline != 0, fontPage_);
    auto* strikeout = switchBox("strikeout", QStringLiteral("Strikeout"),
                                (font.attributes & model::kStrikeout) != 0, fontPage_);
    auto* colour = colourList(QStringLiteral("fontColour"),
                              model::listPositionOfFontColour(font.colour), fontPage_);

    // Face and size are registered by their own helpers, since their stores do not take an int.
    addFaceField(faces);
    addSizeField();
    addField(bold, FormatGroup::FontStyle, [](CellFormat& chosen, int on) {
        chosen.font.weight = on ? model::kBold : model::kNormal;
    });
    addField(italic, FormatGroup::FontStyle,
             [](CellFormat& chosen, int on) { setFontBit(chosen.font, model::kItalic, on); });
    addField(underline, FormatGroup::FontStyle, [](CellFormat& chosen, int on) {
        chosen.font.underline = static_cast<std::uint8_t>(on);
    });
    addField(strikeout, FormatGroup::FontStyle,
             [](CellFormat& chosen, int on) { setFontBit(chosen.font, model::kStrikeout, on); });
    addField(colour, FormatGroup::FontStyle, [](CellFormat& chosen, int position) {
        chosen.font.colour = model::fontColourForListPosition(position);
    });

    auto* form = new QFormLayout(fontPage_);
    form->addRow(QStringLiteral("Font:"), faces);
    form->addRow(QStringLiteral("Size (points):"), size_);
    form->addRow(bold);
    form->addRow(italic);
    form->addRow(underline);
    form->addRow(strikeout);
    form->addRow(QStringLiteral("Colour:"), colour);
    return fontPage_;
}

QWidget* FormatCellsDialog::bordersPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Line"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Colour"), page), 0, 2);
    int row = 1;
    for (const Side& side : kSides) {
        const QString name = QString::fromLatin1(side.name);
        auto* line = valueList(name + QStringLiteral("Line"), kBorderLines,
                               model::borderStyle(opening_.style, side.side), page);
        auto* colour = colourList(name + QStringLiteral("Colour"),
                                  model::listPositionOfColour(static_cast<std::uint16_t>(
                                      model::borderColour(opening_.style, side.side))),
                                  page);
        addField(line, FormatGroup::BorderLines,
                 [which = side.side](CellFormat& chosen, int value) {
                     model::setBorderStyle(chosen.style, which, value);
                 });
        addField(colour, FormatGroup::BorderColours,
                 [which = side.side](CellFormat& chosen, int position) {
                     model::setBorderColour(
                         chosen.style, which,
                         model::kColourListIndices[static_cast<std::size_t>(position)]);
                 });
        grid->addWidget(new QLabel(QString::fromLatin1(side.label), page), row, 0);
        grid->addWidget(line, row, 1);
        grid->addWidget(colour, row, 2);
        ++row;
    }
    // The empty stretching row below the four sides keeps them at the top of the page.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* FormatCellsDialog::fillPage() {
    auto* page = new QWidget;
    fillColour_ = colourList(QStringLiteral("fillColour"),
                             model::listPositionOfFillColour(
                                 static_cast<std::uint16_t>(model::fillColour(opening_.style))),
                             page);
    fillPattern_ = valueList(QStringLiteral("fillPattern"), kFillPatterns,
                             model::fillPattern(opening_.style), page);
    // Connected before the fields are registered; followFillColour may move the pattern list,
    // which then counts as a changed Fill field.
    connect(fillColour_, &QComboBox::currentIndexChanged, this,
            &FormatCellsDialog::followFillColour);
    // The colour first: choosing it may set the pattern, which the user may then change.
    addField(fillColour_, FormatGroup::Fill, [](CellFormat& chosen, int position) {
        // The store passes the list position, and chooseFillColour decides the colour and may set
        // the pattern as well.
        model::chooseFillColour(chosen.style, position);
    });
    addField(fillPattern_, FormatGroup::Fill,
             [](CellFormat& chosen, int pattern) { model::setFillPattern(chosen.style, pattern); });
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Colour:"), fillColour_);
    form->addRow(QStringLiteral("Pattern:"), fillPattern_);
    return page;
}

// The pattern list shows what the chosen colour does to the pattern: "White" clears it,
// another colour over no pattern makes it solid.
void FormatCellsDialog::followFillColour() {
    const int position = fillColour_->currentIndex();
    // Nothing to follow while no colour is selected.
    if (position < 0)
        return;
    // Works on a copy of the opening style, so the model's rules decide the pattern and nothing is
    // written to the cell here.
    model::StyleRecord style = opening_.style;
    // The pattern now shown is applied first, so chooseFillColour sees the pattern the user sees.
    if (fillPattern_->currentIndex() >= 0)
        model::setFillPattern(style, fillPattern_->currentData().toInt());
    model::chooseFillColour(style, position);
    // Selects the pattern that results; if the user changes it afterwards, the pattern store in
    // accept writes their choice after the colour's.
    fillPattern_->setCurrentIndex(fillPattern_->findData(model::fillPattern(style)));
}

QWidget* FormatCellsDialog::protectionPage() {
    auto* page = new QWidget;
    auto* locked =
        switchBox("locked", QStringLiteral("Locked"), model::isLocked(opening_.style), page);
    auto* hidden =
        switchBox("hidden", QStringLiteral("Hidden"), model::isFormulaHidden(opening_.style), page);
    addField(locked, FormatGroup::Protection,
             [](CellFormat& chosen, int on) { model::setLocked(chosen.style, on != 0); });
    addField(hidden, FormatGroup::Protection,
             [](CellFormat& chosen, int on) { model::setFormulaHidden(chosen.style, on != 0); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(locked);
    layout->addWidget(hidden);
    layout->addStretch();
    return page;
}

void FormatCellsDialog::addField(QComboBox* list, FormatGroup group, Store store) {
    // Read after the control has been preset, so changed() compares against the cell's own value.
    const int opening = list->currentIndex();
    fields_.push_back({group, [list, opening] { return list->currentIndex() != opening; },
                       [list, store = std::move(store)](CellFormat& chosen) {
                           // Stores the entry's value from the item data, such as 6 for centring
                           // across the selection.
                           store(chosen, list->currentData().toInt());
                       }});
}

void FormatCellsDialog::addField(QCheckBox* box, FormatGroup group, Store store) {
    // A check box stores 1 when checked and 0 when not.
    const bool opening = box->isChecked();
    fields_.push_back({group, [box, opening] { return box->isChecked() != opening; },
                       [box, store = std::move(store)](CellFormat& chosen) {
                           store(chosen, box->isChecked() ? 1 : 0);
                       }});
}

void FormatCellsDialog::addField(QSpinBox* box, FormatGroup group, Store store) {
    // The spin box stores its value directly; its range already keeps it within 0 to 15.
    const int opening = box->value();
    fields_.push_back(
        {group, [box, opening] { return box->value() != opening; },
         [box, store = std::move(store)](CellFormat& chosen) { store(chosen, box->value()); }});
}

void FormatCellsDialog::addField(QListWidget* list, FormatGroup group, Store store) {
    // The row is stored as is, being the format index.
    const int opening = list->currentRow();
    fields_.push_back({group, [list, opening] { return list->currentRow() != opening; },
                       [list, store = std::move(store)](CellFormat& chosen) {
                           store(chosen, list->currentRow());
                       }});
}

// The face keeps the family and character set of the active cell's font.
void FormatCellsDialog::addFaceField(QComboBox* faces) {
    // Changed is judged by index; the store writes the face's text through setFaceName.
    const int opening = faces->currentIndex();
    fields_.push_back({FormatGroup::Typeface,
                       [faces, opening] { return faces->currentIndex() != opening; },
                       [faces](CellFormat& chosen) {
                           model::setFaceName(chosen.font, faces->currentText().toStdU16String());
                       }});
}

// Only read when accept() found the typed size sound.
void FormatCellsDialog::addSizeField() {
    // The store captures this and dereferences typedFontHeight without a check.
    fields_.push_back({FormatGroup::Size, [this] { return sizeChanged(); },
                       [this](CellFormat& chosen) {
                           chosen.font.height = static_cast<std::uint16_t>(*typedFontHeight());
                       }});
}

bool FormatCellsDialog::sizeChanged() const {
    // Text is compared, not numbers: retyping the same size in another form counts as changed and
    // is parsed and stored.
    return size_->text() != openingSize_;
}

std::optional<int> FormatCellsDialog::typedFontHeight() const {
    const std::optional<double> points = fieldNumber(*size_);
    // The negated range test also refuses a result that is not a number; "0.5" and "410" are
    // refused, "409" gives 8180.
    if (!points || !(*points >= kLeastPoints && *points <= kMostPoints))
        return std::nullopt;
    // Rounds to the nearest twentieth of a point, halves away from zero: 10.53 points gives 210.6
    // and stores 211.
    return static_cast<int>(std::lround(*points * kTwipsPerPoint));
}

// A size left as it opened is not read again: a file may hold one outside the range.
void FormatCellsDialog::accept() {
    // A refused size keeps the dialog open on the Font page with focus in the size field, and
    // nothing is applied.
    if (sizeChanged() && !typedFontHeight()) {
        pages_->setCurrentWidget(fontPage_);
        showNumberOutOfRange(this, kLeastPoints, kMostPoints);
        size_->setFocus();
        return;
    }
    // Starts from the opening format so unchanged values keep the cell's own, and clears the
    // groups so only changed ones are marked.
    CellFormat chosen = opening_;
    chosen.groups.reset();
    for (const Field& field : fields_) {
        if (!field.changed())
            continue;
        field.store(chosen);
        // Several fields share a group; setting its bit again changes nothing.
        chosen.groups.set(static_cast<std::size_t>(field.group));
    }
    // Nothing changed: no undo step that would do nothing.
    if (chosen.groups.any())
        editing::formatCells(book_, chosen);
    QDialog::accept();
}

} // namespace vexa::shell
