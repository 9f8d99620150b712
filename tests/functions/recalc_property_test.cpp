// The change-driven recalculation against the full one: two workbooks receive the same edits;
// one recalculates from the changed cells, its twin recalculates every formula; after every
// edit both hold the same values, bit for bit.

#include "engine/engine.h"
#include "functions/families.h"

#include "formula/cell_entry.h"
#include "formula/parser.h"
#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace vexa::functions {
namespace {

// The grid that expectSameValues compares. Generated edits touch only the first two sheets; the
// third exists so that a sheet can be deleted.
constexpr int kSheets = 3;
constexpr int kColumns = 6;
constexpr int kRows = 30;

// One edit, applied in the same way to both workbooks. Row and column are zero-based. For
// DefineName, sheet, column and row give the origin the definition is compiled at.
struct Edit {
    enum Kind { Enter, Clear, DefineName, DeleteSheet, Recalculate } kind = Enter;
    int sheet = 0;
    int column = 0;
    int row = 0;
    std::string text; // the typed text, or the name's definition
    std::string name;
};

class TwinRecalculation : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        engine::start(display::LocaleSettings{});
        // main_ is the engine's current workbook and is destroyed through the model; the twin is
        // owned here and is released first in TearDown.
        main_ = &model::createWorkbook(kSheets);
        twin_ = std::make_unique<model::Workbook>(kSheets);
        // The twin never recalculates by itself: each edit is followed by a full pass.
        ++twin_->chain().deferDepth;
        // Names go through apply so both workbooks get them and are compared right away.
        defineNames();
    }
    void TearDown() override {
        twin_.reset();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    // Big, Span and West are the names the generated formulas use; West is compiled from column 1
    // rather than column 0.
    void defineNames() {
        apply(Edit{Edit::DefineName, 0, 0, 0, "=$B$3*2", "Big"});
        apply(Edit{Edit::DefineName, 0, 0, 0, "=Sheet2!$A$1:$A$10", "Span"});
        apply(Edit{Edit::DefineName, 0, 1, 0, "=A1", "West"});
    }

    // Applies an edit to both workbooks, then compares them.
    void apply(const Edit& edit) {
        // Both workbooks run their edit and recalculation from the same seed, so formulas calling
        // Rand can give equal values in both.
        const std::uint32_t seed = ++step_;
        setRandomSeed(seed);
        // Cell entry recalculates main by itself; every other kind of edit needs an explicit
        // change-driven pass.
        const bool changed = applyTo(*main_, edit);
        if (edit.kind != Edit::Enter) // cell entry recalculates by itself
            formula::recalculateAfterChange(*main_);
        setRandomSeed(seed);
        // Both workbooks must agree on whether a typed formula compiled before their values can be
        // compared.
        EXPECT_EQ(applyTo(*twin_, edit), changed);
        // The twin, held deferred, gets a full pass after every edit except an entry that failed
        // to compile.
        if (changed || edit.kind != Edit::Enter)
            formula::recalculate(*twin_);
        expectSameValues(edit);
    }

    // False when a typed formula did not compile, which changes nothing.
    static bool applyTo(model::Workbook& book, const Edit& edit) {
        // Only an entry can fail; clearing, naming, deleting and plain recalculation always count
        // as changes.
        bool changed = true;
        switch (edit.kind) {
        case Edit::Enter:
            changed = formula::enterCell(book, edit.sheet, edit.column, edit.row,
                                         model::utf16FromUtf8(edit.text))
                          .ok;
            break;
        case Edit::Clear:
            book.sheet(edit.sheet).writeCell(edit.column, edit.row, model::Cell{});
            break;
        case Edit::DefineName: {
            // The FormulaOrigin fields are given in the order row, column, sheet.
            formula::CompileOptions options;
            options.origin = formula::FormulaOrigin{edit.row, edit.column, edit.sheet};
            book.setName(model::utf16FromUtf8(edit.name),
                         formula::compileToPool(model::utf16FromUtf8(edit.text), book, options));
            break;
        }
        case Edit::DeleteSheet:
            book.deleteSheet(edit.sheet);
            break;
        case Edit::Recalculate:
            break;
        }
        // Clears any error left by a failed compile, so it cannot affect the next step.
        model::clearError();
        return changed;
    }

    // Encodes a cell as its kind number, a colon, and then either the text's characters or each
    // payload byte, so numbers must match bit for bit.
    static std::string bits(const model::Workbook& book, int sheet, int column, int row) {
        model::CellValue value;
        book.sheet(sheet).valueAt(column, row, value);
        std::string text = std::to_string(int(value.kind)) + ":";
        if (value.kind == model::ValueKind::Text)
            return text + model::utf8FromUtf16(model::stringPool().text(value.asInteger()));
        for (std::uint8_t byte : value.payload)
            text += std::to_string(byte) + ",";
        return text;
    }

    void expectSameValues(const Edit& edit) {
        // Sheet counts are compared first, because a deleted sheet changes them.
        ASSERT_EQ(main_->sheetCount(), twin_->sheetCount());
        for (int sheet = 0; sheet < main_->sheetCount(); ++sheet) {
            for (int row = 0; row < kRows; ++row) {
                for (int column = 0; column < kColumns; ++column) {
                    // The assertion stops at the first differing cell; the message names the step,
                    // the cell as sheet!column,row, the edit's kind number and its text.
                    ASSERT_EQ(bits(*main_, sheet, column, row), bits(*twin_, sheet, column, row))
                        << "step " << step_ << " cell " << sheet << "!" << column << "," << row
                        << " after " << edit.kind << " " << edit.text;
                }
            }
        }
    }

    void enter(int sheet, const char* cell, const std::string& text) {
        const auto at = formula::parseCellName(model::utf16FromUtf8(cell));
        apply(Edit{Edit::Enter, sheet, at->column, at->row, text, {}});
    }

    model::Workbook* main_ = nullptr;
    std::unique_ptr<model::Workbook> twin_;
    std::uint32_t step_ = 0;
};

// Random formulas over a small grid of two sheets: arithmetic, texts, ranges, 3-D ranges,
// names (absolute, range, relative), lookups, run-time references and Rand; the references
// are random, so chains, cycles and forward reads all occur.
class Generator {
public:
    // A seeded mt19937, so each seed replays the same edit sequence.
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    Edit next() {
        // Split of the 100 picks: 40 formulas, 30 numbers from 0 to 24, 8 short texts, 14 clears,
        // 4 plain recalculations and 4 redefinitions of Big.
        const int pick = below(100);
        Edit edit;
        edit.sheet = below(2);
        edit.column = below(kColumns);
        edit.row = below(kRows);
        if (pick < 40) {
            edit.text = formula();
        } else if (pick < 70) {
            edit.text = std::to_string(below(25));
        } else if (pick < 78) {
            edit.text = below(2) ? "a" : "bb";
        } else if (pick < 92) {
            edit.kind = Edit::Clear;
        } else if (pick < 96) {
            edit.kind = Edit::Recalculate;
        } else {
            edit.kind = Edit::DefineName;
            edit.name = "Big";
            // Big moves to a random absolute cell, for example "=$C$7*2", while formulas may
            // already read it.
            edit.text = "=$" + columnLetter() + "$" + std::to_string(1 + below(kRows)) + "*2";
        }
        return edit;
    }

    std::string formula() {
        // Fifteen forms; case 14 falls to the default.
        switch (below(15)) {
        case 0:
            return "=" + cell() + "+" + cell();
        case 1:
            return "=Sum(" + range() + ")";
        case 2:
            return "=If(" + cell() + ">5," + cell() + ",\"t\")";
        case 3:
            return "=" + cell() + "&\"x\"";
        case 4:
            return "=Sheet2!" + cell() + "*2";
        case 5:
            return "=Sum(Sheet1:Sheet2!" + range() + ")";
        case 6:
            return "=Big+" + cell();
        case 7:
            return "=Sum(Span)+" + cell();
        case 8:
            return "=West*3";
        case 9:
            return "=Vlookup(" + cell() + ",$E$1:$F$" + std::to_string(kRows) + ",2,FALSE)";
        case 10:
            // Only one draw in four gives a Rand formula, so most formulas in this case stay
            // non-volatile.
            return below(4) == 0 ? "=Rand()*" + cell() : "=" + cell() + "-1";
        case 11:
            // Indirect builds its address at run time, so which B cell it reads is known only once
            // it runs.
            return "=Indirect(\"B\"&" + std::to_string(1 + below(kRows)) + ")+" + cell();
        case 12:
            return "=Count(" + range() + ")+" + cell();
        case 13:
            return "=Sheet1!" + cell() + "+1";
        default:
            return "=" + cell() + "+1";
        }
    }

private:
    // Gives a value from 0 to n - 1; n must be positive.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    std::string columnLetter() { return std::string(1, char('A' + below(kColumns))); }
    std::string cell() { return columnLetter() + std::to_string(1 + below(kRows)); }
    // Orders the corners so the range runs from top-left to bottom-right; for example rows 17 and
    // 4 with columns E and B give "B4:E17".
    std::string range() {
        const int a = 1 + below(kRows);
        const int b = 1 + below(kRows);
        const char c1 = char('A' + below(kColumns));
        const char c2 = char('A' + below(kColumns));
        return std::string(1, std::min(c1, c2)) + std::to_string(std::min(a, b)) + ":" +
               std::string(1, std::max(c1, c2)) + std::to_string(std::max(a, b));
    }

    std::mt19937 random_;
};

TEST_F(TwinRecalculation, RandomEditsGiveTheValuesOfAFullRecalculation) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        Generator generator(seed);
        // Each batch uses one seed number from the same counter that apply advances.
        const std::uint32_t batchSeed = ++step_;
        {
            // A few hundred formulas typed in one deferred batch.
            const formula::DeferredRecalculation bulk(*main_);
            for (int i = 0; i < 300; ++i) {
                const Edit edit = generator.next();
                // Only entries and clears go into the batch; other edits still use up their draw
                // from the generator.
                if (edit.kind != Edit::Enter && edit.kind != Edit::Clear)
                    continue;
                applyTo(*main_, edit);
                applyTo(*twin_, edit);
            }
            // The seed is set just before bulk leaves scope, the same seed the twin gets for its
            // full pass below.
            setRandomSeed(batchSeed);
        }
        setRandomSeed(batchSeed);
        formula::recalculate(*twin_);
        // Edit{} only fills the failure message.
        ASSERT_NO_FATAL_FAILURE(expectSameValues(Edit{}));
        // After the batch, every edit is compared on its own.
        for (int i = 0; i < 400; ++i)
            ASSERT_NO_FATAL_FAILURE(apply(generator.next()));
    }
}

TEST_F(TwinRecalculation, AChangeInsideACircularGroup) {
    // A1 and B1 read each other, so C1 feeds a circular group that D1 reads. C1 is entered with
    // "2" twice in a row, and the last entry goes to the second sheet, outside the group.
    enter(0, "A1", "=B1+1");
    enter(0, "B1", "=A1+C1");
    enter(0, "D1", "=B1*2");
    for (const char* value : {"1", "2", "2", "-5"})
        enter(0, "C1", value);
    enter(1, "F9", "0");
}

TEST_F(TwinRecalculation, AFormulaReadingADeletedSheet) {
    // Sheet index 2 is Sheet3; after it is deleted, the edits below change cells on and around the
    // chain that read it.
    enter(2, "A1", "5");
    enter(0, "A1", "=Sheet3!A1+1");
    enter(0, "B1", "=A1*2");
    apply(Edit{Edit::DeleteSheet, 2, 0, 0, {}, {}});
    enter(0, "C1", "1");
    enter(0, "A2", "=B1+C1");
    enter(0, "C1", "2");
}

TEST_F(TwinRecalculation, ANameRedefinedWhileFormulasUseIt) {
    enter(0, "B3", "4");
    enter(0, "A1", "=Big+1");
    enter(0, "C1", "=A1*Big");
    // Big first moves to C5, then to C1 + 1, while C1 itself reads Big, so the name closes a loop
    // through C1.
    apply(Edit{Edit::DefineName, 0, 0, 0, "=$C$5", "Big"});
    enter(0, "C5", "10");
    apply(Edit{Edit::DefineName, 0, 0, 0, "=$C$1+1", "Big"});
    enter(0, "C5", "11");
    enter(0, "B3", "12");
}

TEST_F(TwinRecalculation, AFormulaBecomesAValueAndAFormulaAgain) {
    enter(0, "A1", "=B1+1");
    enter(0, "C1", "=A1*3");
    enter(0, "B1", "2");
    enter(0, "A1", "7");
    enter(0, "B1", "3");
    enter(0, "A1", "=B1+2");
    enter(0, "B1", "4");
    // The Edit at 0, 0, 0 clears A1, so A1 goes from formula to value, back to a formula, then to
    // empty.
    apply(Edit{Edit::Clear, 0, 0, 0, {}, {}});
    enter(0, "B1", "5");
}

TEST_F(TwinRecalculation, NamesThatLagAndVolatileCalls) {
    enter(0, "A1", "=West+Big");
    enter(0, "A2", "=Rand()+B2");
    enter(0, "B3", "=A2*2");
    enter(0, "B2", "1");
    enter(0, "B2", "2");
    // A plain recalculation pass with nothing edited, run after Rand cells and their dependents
    // have been entered.
    apply(Edit{Edit::Recalculate, 0, 0, 0, {}, {}});
}

} // namespace
} // namespace vexa::functions
