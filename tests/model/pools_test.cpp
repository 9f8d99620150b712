/*
 * Checks the handle tables behind text and formula storage, the growable array, and the pending
 * error. A handle indexes a slot, free slots are threaded into a list whose head is the next
 * handle given out, and one free slot is kept after every add. Reference counts keep entries
 * alive, compact and rebuild re-thread the free list, and a failed allocation leaves a table as it
 * was. The pending error keeps the first code set, along with its system reason, until it is
 * cleared or a scope restores it.
 */
#include "model_fixture.h"

#include <cerrno>

namespace vexa::model {
namespace {

// Adding a text uses the head slot 0 and appends a new free slot, so the count becomes 2 and the
// head becomes 1. A fresh entry's mark is -1.
TEST(HandleTable, NewTableIsOneFreeSlotAndAlwaysKeepsOneFree) {
    StringPool pool;
    EXPECT_EQ(pool.slotCount(), 1);
    EXPECT_EQ(pool.freeHead(), 0);
    const std::int32_t a = pool.addText(u"a");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(pool.slotCount(), 2);
    EXPECT_EQ(pool.freeHead(), 1);
    EXPECT_EQ(pool.mark(a), -1);
}

// Released slots are pushed onto the free list, so c, freed last, is reused first, then a. b is
// untouched, and the 4 slots are the three entries plus the one kept free.
TEST(HandleTable, ReleasedSlotsAreReusedLastFreedFirst) {
    StringPool pool;
    const std::int32_t a = pool.addText(u"a");
    const std::int32_t b = pool.addText(u"b");
    const std::int32_t c = pool.addText(u"c");
    pool.release(a);
    pool.release(c);
    EXPECT_FALSE(pool.isLive(a));
    EXPECT_EQ(pool.addText(u"x"), c);
    EXPECT_EQ(pool.addText(u"y"), a);
    EXPECT_EQ(pool.text(b), u"b");
    EXPECT_EQ(pool.slotCount(), 4);
}

// Each addRef needs a matching release, and the entry is freed only when its count reaches zero.
// addRef and release accept kNoHandle and change nothing, and it reads as empty text.
TEST(HandleTable, ReferenceCountsKeepEntriesAlive) {
    StringPool pool;
    const std::int32_t h = pool.addText(u"kept");
    pool.addRef(h);
    pool.release(h);
    EXPECT_TRUE(pool.isLive(h));
    EXPECT_EQ(pool.referenceCount(h), 1);
    pool.release(h);
    EXPECT_FALSE(pool.isLive(h));
    pool.addRef(kNoHandle);
    pool.release(kNoHandle);
    EXPECT_EQ(pool.text(kNoHandle), u"");
}

// Texts are not shared by value; each add makes its own entry.
TEST(HandleTable, EqualTextsAreDistinctEntries) {
    StringPool pool;
    EXPECT_NE(pool.addText(u"same"), pool.addText(u"same"));
}

// With slots 1 and 3 released out of 0-4, compact returns 3 and leaves no free list. rebuild
// resets marks to -1 and scans the slots upward, pushing each free one, so 5 heads the list,
// followed by 3 and then 1.
TEST(HandleTable, CompactAndRebuildRethreadTheFreeList) {
    StringPool pool;
    std::int32_t handles[5];
    for (std::int32_t& h : handles)
        h = pool.addText(u"t");
    pool.release(handles[1]);
    pool.release(handles[3]);
    pool.setMark(handles[0], 0);
    EXPECT_EQ(pool.compact(), 3);
    EXPECT_EQ(pool.freeHead(), -1);
    pool.rebuild();
    EXPECT_EQ(pool.mark(handles[0]), -1);
    // Ascending scan: the highest free slot ends at the head.
    EXPECT_EQ(pool.freeHead(), 5);
    EXPECT_EQ(pool.addText(u"n"), 5);
    EXPECT_EQ(pool.addText(u"n"), 3);
    EXPECT_EQ(pool.addText(u"n"), 1);
}

// With allocation failing, addText returns kNoHandle and sets Out of memory, leaving the single
// free slot at 0. After the error is cleared, the next text still gets handle 0.
TEST(HandleTable, FailedAllocationLeavesTheTableUnchanged) {
    clearError();
    StringPool pool;
    failAllocationsFrom(1);
    EXPECT_EQ(pool.addText(u"lost"), kNoHandle);
    failAllocationsFrom(-1);
    EXPECT_EQ(currentError(), ErrorCode::OutOfMemory);
    EXPECT_EQ(pool.slotCount(), 1);
    EXPECT_EQ(pool.freeHead(), 0);
    clearError();
    EXPECT_EQ(pool.addText(u"ok"), 0);
}

// A text longer than a value may hold is stored cut, and the pool counts the cut; a cut that
// would split a surrogate pair leaves the pair's first half out too.
TEST(StringPool, TextsAreCutToTheLimitWithoutSplittingASurrogatePair) {
    // At the limit nothing is cut, and anything longer is cut to the limit. If the limit falls
    // between the two halves of a pair, both halves go and one unit less is kept. A lone first
    // half followed by y is kept, because only a real pair is protected.
    const std::u16string pair = u"\xD83D\xDE00";
    const std::u16string upToLimit(kMaxTextLength, u'x');
    const std::u16string beforeLast(kMaxTextLength - 1, u'x');
    const struct {
        std::u16string text;
        std::size_t kept;
    } cases[] = {
        {u"short", 5},
        {upToLimit, kMaxTextLength},
        {upToLimit + u"y", kMaxTextLength},
        {std::u16string(40000, u'x'), kMaxTextLength},
        {beforeLast + pair, kMaxTextLength - 1},
        {beforeLast + u"\xD83D" + u"y", kMaxTextLength},
        {std::u16string(kMaxTextLength - 2, u'x') + pair + u"y", kMaxTextLength},
    };
    StringPool pool;
    for (const auto& c : cases) {
        // cutCount is cumulative, so each case measures its own change: 1 when the stored text is
        // shorter than the given one, and 0 otherwise.
        const std::int64_t cuts = pool.cutCount();
        const std::u16string_view stored = pool.text(pool.addText(c.text));
        EXPECT_EQ(stored, std::u16string_view(c.text).substr(0, c.kept)) << c.text.size();
        EXPECT_EQ(pool.cutCount() - cuts, c.kept < c.text.size() ? 1 : 0) << c.text.size();
    }
}

// The hook receives a code block only when its last reference is released, and the span excludes
// the length prefix, so it holds the 3 code bytes.
TEST(FormulaPool, StoresLengthPrefixedCodeAndCallsTheFreeHook) {
    static int freedBlocks = 0;
    FormulaPool::setCodeFreeHook([](std::span<const std::uint8_t> code) {
        EXPECT_EQ(code.size(), 3u);
        ++freedBlocks;
    });
    FormulaPool pool;
    const std::uint8_t bytes[] = {28, 1, 0};
    const std::int32_t h = pool.addCode(bytes);
    EXPECT_EQ(pool.code(h).size(), 3u);
    EXPECT_EQ(pool.code(h)[0], 28);
    pool.addRef(h);
    pool.release(h);
    EXPECT_EQ(freedBlocks, 0);
    pool.release(h);
    EXPECT_EQ(freedBlocks, 1);
    // Clearing the hook keeps it from running in later tests that free code.
    FormulaPool::setCodeFreeHook(nullptr);
}

using TextCells = ModelTest;

// duplicateValue on a text value returns the same handle and adds a reference instead of copying
// the text.
TEST_F(TextCells, CopyingATextCellSharesTheHandle) {
    sheet->writeCell(0, 0, textCell(u"t"));
    const CellValue original = sheet->readCell(0, 0).value;
    sheet->writeCell(1, 0, Cell{duplicateValue(original, 1, 0, 0, nullptr), kNoStyle});
    EXPECT_EQ(sheet->readCell(1, 0).value, original);
    EXPECT_EQ(stringPool().referenceCount(original.asInteger()), 2);
}

// Growth adds the grow step, or size / 8 when no step is set, and always at least 4. An append to
// an empty array gives 4; an append past 100 gives 100 + 100 / 8 = 112; with step 50, growing past
// 112 gives 162. A failed resize keeps the size, capacity and contents.
TEST(GrowableArray, GrowRuleAndFailure) {
    clearError();
    GrowableArray<int> array;
    ASSERT_TRUE(array.append(1));
    EXPECT_EQ(array.capacity(), 4) << "step 0: size / 8 clamped to at least 4";
    ASSERT_TRUE(array.resize(100));
    EXPECT_EQ(array[99], 0) << "new elements are zero-filled";
    ASSERT_TRUE(array.append(2));
    EXPECT_EQ(array.capacity(), 112) << "capacity + size / 8";
    array.setGrowStep(50);
    ASSERT_TRUE(array.resize(113));
    EXPECT_EQ(array.capacity(), 162);

    failAllocationsFrom(1);
    EXPECT_FALSE(array.resize(500));
    failAllocationsFrom(-1);
    EXPECT_EQ(array.size(), 113);
    EXPECT_EQ(array.capacity(), 162);
    EXPECT_EQ(array[100], 2);
    EXPECT_FALSE(array.append(3)) << "nothing is stored while Out of memory is pending";
    clearError();
}

// Once a code is pending, later setError calls are ignored. Codes without their own text read as
// Error no. followed by their number.
TEST(CurrentError, FirstCodeWinsAndTextsComeFromOneTable) {
    clearError();
    setError(ErrorCode::UnknownName);
    setError(ErrorCode::OutOfMemory);
    EXPECT_EQ(currentError(), ErrorCode::UnknownName);
    clearError();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(errorText(ErrorCode::OutOfMemory), "Out of memory");
    EXPECT_EQ(errorText(ErrorCode::ShareViolation),
              "A share violation has occurred (document is opened by another application).");
    EXPECT_EQ(errorText(ErrorCode::Code16), "Error no. 16");
    EXPECT_EQ(errorText(static_cast<ErrorCode>(99)), "Error no. 99");
}

TEST(CurrentError, AScopeRestoresTheCodePendingWhenItOpenedAndDropsWhatTheWorkSet) {
    using WhileActing = PendingErrorScope::WhileActing;
    struct Case {
        ErrorCode before;
        WhileActing whileActing;
        ErrorCode seenByTheWork;
    };
    const Case cases[] = {
        {ErrorCode::None, WhileActing::KeepPending, ErrorCode::None},
        {ErrorCode::UnknownName, WhileActing::KeepPending, ErrorCode::UnknownName},
        {ErrorCode::None, WhileActing::ClearPending, ErrorCode::None},
        {ErrorCode::UnknownName, WhileActing::ClearPending, ErrorCode::None},
    };
    // A scope saves the pending code and its system reason. KeepPending lets the work see the
    // saved code and ClearPending hides it, and whatever the work sets is dropped when the scope
    // closes.
    for (const Case& c : cases) {
        clearError();
        // A system reason is paired only with a real code; None carries reason 0.
        setSystemError(c.before, c.before == ErrorCode::None ? 0 : ENOENT);
        {
            const PendingErrorScope scope(c.whileActing);
            EXPECT_EQ(currentError(), c.seenByTheWork);
            setSystemError(ErrorCode::FileRead, EIO);
        }
        EXPECT_EQ(currentError(), c.before);
        EXPECT_EQ(currentSystemError(), c.before == ErrorCode::None ? 0 : ENOENT)
            << "the system's reason goes with its code";
    }
    clearError();
}

// The first pending code keeps its reason; a later failure's reason does not replace it.
TEST(CurrentError, TheSystemsReasonStaysWithTheFirstPendingCode) {
    // setError records no system reason, and the later setSystemError is ignored as a second code,
    // so the reason stays 0.
    clearError();
    setError(ErrorCode::PasswordIncorrect);
    setSystemError(ErrorCode::FileOpen, ENOENT);
    EXPECT_EQ(currentError(), ErrorCode::PasswordIncorrect);
    EXPECT_EQ(currentSystemError(), 0);
    clearError();
    // With no code pending, the first setSystemError sets both the code and ENOENT, and the second
    // one changes neither.
    setSystemError(ErrorCode::FileOpen, ENOENT);
    setSystemError(ErrorCode::FileWrite, ENOSPC);
    EXPECT_EQ(currentSystemError(), ENOENT);
    clearError();
    EXPECT_EQ(currentSystemError(), 0);
}

// Error values 7 and 42 have names; any other number shows as Err followed by the number.
TEST(ErrorValues, DisplayTexts) {
    EXPECT_EQ(errorValueText(7), u"!!Div0");
    EXPECT_EQ(errorValueText(42), u"!!NA");
    EXPECT_EQ(errorValueText(5), u"Err5");
}

} // namespace
} // namespace vexa::model
