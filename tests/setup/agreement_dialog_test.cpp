/*
 * Tests the installer's licence step: converting dialog units to pixels, decoding code page 1252,
 * the agreement dialog's layout, which actions count as agreeing, and the length cap on the loaded
 * text. AgreementTest loads the shipped texts from VEXA_SETUP_DATA through loadAgreement.
 * answerWith queues a zero-delay timer before the blocking askAgreement call. The timer fires only
 * once the dialog's modal loop runs, and then acts on whatever modal widget is active.
 */
#include "setup/agreement_dialog.h"

#include "setup/codepage.h"
#include "setup/dialog_units.h"
#include "setup/installer.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

TEST(DialogUnits, ScaleByQuartersOfTheWidthAndEighthsOfTheHeight) {
    const QSize base(6, 13);
    // Width scales by base width over 4 and height by base height over 8, rounded to nearest: 356
    // × 6 / 4 = 534 and 269 × 13 / 8 = 437.125, which gives 437.
    EXPECT_EQ(setup::pixelRect({0, 0, 356, 269}, base), QRect(0, 0, 534, 437));
    // Halves round up and fractions round to nearest: 7 × 6 / 4 = 10.5 gives 11, 74 × 13 / 8 =
    // 120.25 gives 120, and 166 × 13 / 8 = 269.75 gives 270.
    EXPECT_EQ(setup::pixelRect({7, 74, 342, 166}, base), QRect(11, 120, 513, 270));
    EXPECT_EQ(setup::pixelRect({97, 248, 68, 14}, base), QRect(146, 403, 102, 23));
}

TEST(DialogUnits, BaseUnitsComeFromTheFont) {
    const QFontMetrics metrics(QApplication::font());
    const QSize base = setup::dialogBaseUnits(metrics);
    EXPECT_EQ(base.height(), metrics.height());
    // Only the height must match exactly; the width may differ from averageCharWidth by up to 2
    // pixels.
    EXPECT_NEAR(base.width(), metrics.averageCharWidth(), 2);
}

TEST(Cp1252, DecodesTheWholeCodePage) {
    const struct {
        unsigned char byte;
        char16_t character;
    } cases[] = {{0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x92, u'\u2019'},
                 {0x93, u'\u201C'}, {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xA9, u'\u00A9'},
                 {0xFF, u'\u00FF'}, {0x00, u'\0'}};
    // Covers 0x81, a byte cp1252 leaves unassigned, which must pass through as U+0081. Also covers
    // the zero byte, which must decode to a one-character string rather than an empty one.
    for (const auto& c : cases) {
        const char byte = static_cast<char>(c.byte);
        // The byte value is streamed as an int so that a failure names the case.
        EXPECT_EQ(setup::fromCp1252(std::string_view(&byte, 1)), QString(QChar(c.character)))
            << int(c.byte);
    }
}

class AgreementTest : public SetupTest {
protected:
    QString agreement() const {
        QString text;
        QString failed;
        // A nonzero result fails the test, but the text is still returned, so later checks report
        // on whatever was loaded.
        EXPECT_EQ(setup::loadAgreement(QStringLiteral(VEXA_SETUP_DATA), text, failed), 0);
        return text;
    }

    // Shows the dialog and lets `answer` act on it once it is up; true when agreed.
    static bool answerWith(const QString& text, std::function<void(QDialog&)> answer) {
        // The timer runs inside askAgreement's event loop, so the dialog is already the active
        // modal widget. A failing ASSERT here only leaves the lambda.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        });
        return setup::askAgreement(text);
    }

    // Matches the exact caption, so it returns null if the text of either button changes.
    static QPushButton* button(QDialog& dialog, const char* text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QLatin1String(text))
                return button;
        return nullptr;
    }
};

TEST_F(AgreementTest, TheDialogIsLaidOutInDialogUnitsOfItsFont) {
    setup::AgreementDialog dialog(agreement());
    // The expected geometry is computed from the dialog's own font, so the test holds under any
    // default font.
    const QSize base = setup::dialogBaseUnits(QFontMetrics(dialog.font()));
    EXPECT_EQ(dialog.size(), setup::pixelRect({0, 0, 356, 269}, base).size());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ostrel Vexa Spreadsheet Installation"));
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("agreement"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->geometry(), setup::pixelRect({7, 74, 342, 166}, base));
    EXPECT_TRUE(text->isReadOnly());
    // The edit must show the loaded text unchanged.
    EXPECT_EQ(text->toPlainText(), agreement());
    QPushButton* agree = button(dialog, "I agree");
    ASSERT_NE(agree, nullptr);
    EXPECT_TRUE(agree->isDefault());
    EXPECT_EQ(agree->geometry(), setup::pixelRect({97, 248, 68, 14}, base));
    ASSERT_NE(button(dialog, "I don't agree"), nullptr);
}

TEST_F(AgreementTest, TheLicenceTextsAreDecodedFromTheirCodePage) {
    const QString text = agreement();
    EXPECT_TRUE(text.contains(QStringLiteral("(\u00A9 Ostrel)")));
    EXPECT_TRUE(text.contains(QStringLiteral("\u201Cas is\u201D")));
}

TEST_F(AgreementTest, OnlyIAgreeOrEnterAgrees) {
    const QString text = agreement();
    const struct {
        const char* name;
        std::function<void(QDialog&)> answer;
        bool agreed;
    } cases[] = {
        {"I agree", [](QDialog& d) { QTest::mouseClick(button(d, "I agree"), Qt::LeftButton); },
         true},
        {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
        {"I don't agree",
         [](QDialog& d) { QTest::mouseClick(button(d, "I don't agree"), Qt::LeftButton); }, false},
        {"Esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"close box", [](QDialog& d) { d.close(); }, false},
    };
    // Each case opens a fresh dialog through answerWith; on failure the case name is printed.
    for (const auto& c : cases)
        EXPECT_EQ(answerWith(text, c.answer), c.agreed) << c.name;
}

TEST_F(AgreementTest, TheAgreementIsCutToItsBuffer) {
    const fs::path folder = scratch() / "long";
    fs::create_directories(folder);
    // Each text is 20000 characters, so together they exceed the cap.
    putFile((folder / "licence.txt").string(), std::string(20000, 'l'));
    putFile((folder / "warranty.txt").string(), std::string(20000, 'w'));
    QString text;
    QString failed;
    ASSERT_EQ(setup::loadAgreement(qPath(folder), text, failed), 0);
    // The combined text stops at 29999 characters, of which 9999 are 'w', so the cut falls inside
    // the second text.
    EXPECT_EQ(text.size(), 29999);
    EXPECT_EQ(text.count(QLatin1Char('w')), 9999);
}

} // namespace
} // namespace vexa::test
