/*
 * Runs CheckField over many texts and asserts both what it leaves in the flag and which messages
 * it shows. A RecordedMessages takes the place of the real box during each call, so nothing waits
 * for a click. The presenter is shared by the whole program: each recorder swaps itself in and
 * puts the one before it back when it dies, so recorders must end in the reverse order of their
 * making. The last test checks that swap by itself.
 */
#include "fieldtext.h"
#include "messagebox/messagebox.h"
#include "support.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace std::literals;
using tarvosel::CheckField;

namespace {

const QString emptyMessage = QStringLiteral("Hai dimenticato di scrivere RL");
const QString badMessage = QStringLiteral("Errore di inserimento dati per RL");

enum class Verdict { Accepted, Empty, BadCharacters };

struct Case {
    const char* name;
    // The view carries its length, so a text may hold a NUL: u"1\0"sv has two code units, while
    // the bare literal would be measured up to its first NUL and shrink to an acceptable "1".
    std::u16string_view text;
    Verdict verdict;
};

// Checks one text with a flag that starts at the opposite of the expected verdict, so that a
// flag left over from the call before cannot pass for the right answer.
void ExpectVerdict(QStringView text, Verdict verdict, const char* name) {
    // Must be in place before CheckField is called, since a message goes to whichever presenter is
    // in force at that moment.
    RecordedMessages recorded;
    qint16 flag = verdict == Verdict::Accepted ? 1 : 0;
    CheckField(text, emptyMessage, badMessage, flag);
    switch (verdict) {
    case Verdict::Accepted:
        EXPECT_EQ(flag, 0) << name;
        EXPECT_TRUE(recorded.messages.isEmpty()) << name;
        break;
    case Verdict::Empty:
        EXPECT_EQ(flag, 1) << name;
        EXPECT_EQ(recorded.messages, QStringList{emptyMessage}) << name;
        break;
    case Verdict::BadCharacters:
        EXPECT_EQ(flag, 1) << name;
        // Comparing the whole list pins the number of messages too: "a b,c;" has six characters
        // outside the allowed set and must still add one entry.
        EXPECT_EQ(recorded.messages, QStringList{badMessage}) << name;
        break;
    }
}

TEST(CheckField, JudgesCharactersNotTheFormOfTheNumber) {
    const std::vector<Case> cases = {
        {"empty text gets only the empty message", u"", Verdict::Empty},
        {"a box of blanks is not empty", u"   ", Verdict::BadCharacters},
        {"decimal comma", u"1,5", Verdict::BadCharacters},
        {"several bad characters give one message", u"a b,c;", Verdict::BadCharacters},
        {"a bad character after good ones", u"12.5 ", Verdict::BadCharacters},
        {"full-width digits", u"\uFF11\uFF12", Verdict::BadCharacters},
        {"Arabic-Indic digit", u"\u0663", Verdict::BadCharacters},
        {"digit outside the BMP, a surrogate pair", u"1\U0001D7CF", Verdict::BadCharacters},
        {"lone surrogate", u"1\xD835", Verdict::BadCharacters},
        {"no-break space", u"1\u00A05", Verdict::BadCharacters},
        {"typographic minus", u"\u22125", Verdict::BadCharacters},
        {"embedded NUL", u"1\0"sv, Verdict::BadCharacters},
        {"window example 20.3", u"20.3", Verdict::Accepted},
        {"window example -6.87", u"-6.87", Verdict::Accepted},
        {"window example 470", u"470", Verdict::Accepted},
        {"message examples", u"1.23", Verdict::Accepted},
        {"exponent form", u"1E-5", Verdict::Accepted},
        {"a result text", u"-68.70E-01", Verdict::Accepted},
        {"two points", u"1.2.3", Verdict::Accepted},
        {"sign in the middle", u"5-3", Verdict::Accepted},
        {"two signs", u"--", Verdict::Accepted},
        {"lone e", u"e", Verdict::Accepted},
        {"lone point", u".", Verdict::Accepted},
        {"lone plus", u"+", Verdict::Accepted},
        {"all fifteen in any order", u"+-Ee.9876543210", Verdict::Accepted},
    };
    for (const Case& c : cases) {
        ExpectVerdict(QStringView(c.text), c.verdict, c.name);
    }
}

TEST(CheckField, AllowsExactlyFifteenCodeUnits) {
    const QString allowed = QStringLiteral("0123456789.eE-+");
    // The counter is wider than a code unit so that it can pass 0xFFFF and end the loop; a
    // char16_t would wrap back to 0.
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const QChar c(static_cast<char16_t>(code));
        // The leading 1 is itself allowed and keeps the text from being empty, so the verdict
        // depends on c alone.
        const QString text = QStringLiteral("1") + c;
        RecordedMessages recorded;
        qint16 flag = 0;
        CheckField(text, emptyMessage, badMessage, flag);
        const bool expectAccepted = allowed.contains(c);
        ASSERT_EQ(flag, expectAccepted ? 0 : 1) << "U+" << std::hex << unsigned(code);
        ASSERT_EQ(recorded.messages.size(), expectAccepted ? 0 : 1)
            << "U+" << std::hex << unsigned(code);
    }
}

TEST(SetMessagePresenter, HandsBackThePresenterItReplaces) {
    RecordedMessages outer;
    const tarvosel::MessagePresenter previous =
        tarvosel::SetMessagePresenter([](const QString&) {});
    ASSERT_TRUE(previous);
    // This presenter is the lambda of outer and holds a pointer to it, so it may be called only
    // while outer lives.
    previous(QStringLiteral("to the outer recorder"));
    tarvosel::SetMessagePresenter(previous);
    tarvosel::ShowMessage(QStringLiteral("again"));
    EXPECT_EQ(outer.messages, (QStringList{"to the outer recorder", "again"}));
}

} // namespace
