// The player's language: the catalogues hold every text the screens show, each in words the font
// draws and with the same keys and numbers as the English; the language is chosen as desktop
// programs choose theirs; the text path draws UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "Draw.h"
#include "FontData.h"
#include "Lang.h"
#include "Text.h"
#include "test_support.h"

// Tests the game's translations from the catalogue files through to text measured for drawing.
// Entries turns a catalogue into a map. The catalogue tests hold each translation against freshly
// collected texts, using Slots to compare placeholders and Drawable to look up glyphs in the font.
// The Lang tests cover decoding, choice of language, lookup and the reader itself with small
// inputs. The language in force and the environment variables are shared by the whole process, so
// tests that change them put them back or end in English.
static const std::string kLang = std::string(GAME_SOURCE_DIR) + "/data/lang";
// The Lang_Choose call below passes the length 2 by hand, so a language added here must change
// that count too.
static const char* const kCatalogues[] = {"de", "es"};

// A failed read is recorded without stopping the caller, and n starts at 0 so the loop has nothing
// to walk unless the reader sets a count. If an id occurs twice, the later text wins.
static std::map<std::string, std::string> Entries(const std::string& path) {
    int n = 0;
    const LangEntry* e = Lang_ReadPo(path.c_str(), &n);
    EXPECT_NE(e, nullptr) << path;
    std::map<std::string, std::string> m;
    for (int i = 0; i < n; i++) m[e[i].id] = e[i].str;
    return m;
}

// What a translation must keep: the {Key} names and the printf conversions, in the same order.
static std::string Slots(const std::string& s) {
    // Concatenates the slots and drops the words between them, so "{Fire} costs %d" gives
    // "{Fire}%d". Swapping two slots changes the result, as losing one does.
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '{') {
            size_t end = s.find('}', i);
            if (end != std::string::npos) out += s.substr(i, end - i + 1);
        } else if (s[i] == '%' && i + 1 < s.size()) {
            // The search starts after the percent sign, so flags and width stay in the slot
            // ("%-3d" is kept whole) and "%%" ends at its second sign.
            size_t end = s.find_first_of("sdfcux%", i + 1);
            // With no conversion letter ahead, the rest of the text becomes the slot.
            if (end == std::string::npos) end = s.size() - 1;
            out += s.substr(i, end - i + 1);
            // Jumping to the end keeps the second sign of "%%" from starting a slot of its own.
            i = end;
        }
    }
    return out;
}

// A glyph is eight bytes, one per row, and counts as drawn if one of them has a bit set. The space
// is blank by nature, so it is let through first; negative codes, which mean no glyph, must be
// refused before they index the table.
static bool Drawable(int code) {
    if (code == ' ') return true;
    if (code < 0) return false;
    for (int r = 0; r < 8; r++)
        if (fontdata_8x8[8 * code + r]) return true;
    return false;
}

TEST(Catalogues, every_collected_text_is_translated_with_its_keys_and_numbers) {
    ScratchDir dir("lang-collect");
    std::string pot = dir.path + "/umbra.pot";
    ASSERT_EQ(system((std::string(GAME_SOURCE_DIR) + "/tools/lang/collect '" + pot + "'").c_str()), 0);
    std::map<std::string, std::string> texts = Entries(pot);
    // Without this floor, a collector that found nothing would leave the loop below empty and the
    // test passing.
    ASSERT_GT(texts.size(), 50u);  // the screens' texts and the level names were found
    EXPECT_EQ(texts.count("First light"), 1u);
    for (const char* code : kCatalogues) {
        std::map<std::string, std::string> po = Entries(kLang + "/" + code + ".po");
        for (const auto& t : texts) {
            auto found = po.find(t.first);
            // The reader keeps entries whose translation is empty, so being present is not enough.
            if (found == po.end() || found->second.empty()) {
                ADD_FAILURE() << code << ".po lacks \"" << t.first << "\"";
                continue;
            }
            EXPECT_EQ(Slots(found->second), Slots(t.first)) << code << ": \"" << found->second << "\"";
        }
    }
}

TEST(Catalogues, the_font_draws_every_line_of_every_catalogue) {
    for (const char* code : kCatalogues) {
        for (const auto& e : Entries(kLang + "/" + code + ".po")) {
            for (const char* p = e.second.c_str(); *p;) {
                const char* at = p;
                // Draw_NextGlyph moves p past the character it decodes, which is what advances
                // this loop; the start is kept in at for the message.
                int glyph = Draw_NextGlyph(&p);
                EXPECT_TRUE(Drawable(glyph))
                    << code << ": \"" << e.second << "\" at byte " << (at - e.second.c_str());
            }
        }
    }
}

TEST(Lang, utf8_decodes_to_the_fonts_codes_and_stray_bytes_stand_for_themselves) {
    struct Case {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA4\xC3\x9F\xC3\xB1", {0xE4, 0xDF, 0xF1}},                // äßñ
        {"\xC2\xBF\xC2\xA1\xC2\xAB\xC2\xBB", {0xBF, 0xA1, 0xAB, 0xBB}},  // ¿¡«»
        {"\xE2\x80\x9E"
         "a\xE2\x80\x9C\xE2\x80\x9D",
         {0x84, 'a', 0x93, 0x94}},  // „a“”
        {"\xE2\x82\xAC", {-1}},     // the euro sign: no glyph
        {"\xE4r", {0xE4, 'r'}},     // Latin-1 ä, not UTF-8
        {"\xC3", {0xC3}},           // cut short at the end
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        // The end is found by the terminating zero, so decoding the cut-short last case must not
        // step over it.
        for (const char* p = c.text; *p;) got.push_back(Draw_NextGlyph(&p));
        EXPECT_EQ(got, c.codes) << c.text;
        // Length counts characters, not bytes: the euro sign takes three bytes and has no glyph,
        // yet counts as one.
        EXPECT_EQ(Draw_TextLength(c.text), static_cast<int>(c.codes.size())) << c.text;
    }
    Text_SetScale(1);
    // Five letters at 8 pixels make 40, where the seven bytes would make 56. The literal is split
    // because the e would otherwise be read as part of the hex escape.
    EXPECT_EQ(Text_Width("Gr\xC3\xBC\xC3\x9F"
                         "e"),
              40);
    EXPECT_EQ(Text_Cut("\xC3\xBC\xC3\xBC\xC3\xBC", 16), "\xC3\xBC\xC3\xBC");  // never half a letter
    // The limit is in letters: each word has two and fits in 3, though it takes four bytes.
    EXPECT_EQ(Text_Wrap("\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6", 3),
              (std::vector<std::string>{"\xC3\xA4\xC3\xA4", "\xC3\xB6\xC3\xB6"}));
}

TEST(Lang, the_language_comes_from_the_setting_then_the_environment_as_gettext_reads_it) {
    struct Case {
        const char* setting;
        const char *language, *lc_all, *lc_messages, *lang;
        const char* chosen;
    } cases[] = {
        {"", nullptr, nullptr, nullptr, nullptr, "en"},
        {"de", nullptr, nullptr, nullptr, "es_ES.UTF-8", "de"},  // the setting wins
        {"fr", nullptr, nullptr, nullptr, "de_DE.UTF-8", "en"},  // one we lack: English
        {"", nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        {"", nullptr, "es_MX", nullptr, "de_DE.UTF-8", "es"},     // LC_ALL over LANG
        {"", nullptr, nullptr, "es", "de_DE.UTF-8", "es"},        // LC_MESSAGES over LANG
        {"", "fr:es:de", nullptr, nullptr, "de_DE.UTF-8", "es"},  // LANGUAGE's first we have
        {"", "en:de", nullptr, nullptr, "de_DE.UTF-8", "en"},     // English asked first
        {"", "de", "C", nullptr, "de_DE.UTF-8", "en"},            // the C locale: no translation
        {"", "de", nullptr, nullptr, "POSIX", "en"},
        {"", "es-419", nullptr, nullptr, nullptr, "es"},  // the browser's form
        {"", nullptr, nullptr, nullptr, "fr_FR.UTF-8", "en"},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> saved;
    // Copies the values into strings, since the memory getenv points to may change once setenv
    // runs.
    for (const char* n : names)
        if (getenv(n)) saved[n] = getenv(n);
    for (const Case& c : cases) {
        const char* values[] = {c.language, c.lc_all, c.lc_messages, c.lang};
        // A null in the table removes the variable, which differs from setting it to an empty
        // string. The order of values must match that of names.
        for (int i = 0; i < 4; i++) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        EXPECT_STREQ(Lang_Choose(c.setting, kCatalogues, 2), c.chosen)
            << "setting " << c.setting << " LANGUAGE " << (c.language ? c.language : "-") << " LANG "
            << (c.lang ? c.lang : "-");
    }
    // Variables that were unset before are removed again. The checks above do not abort the test,
    // so this runs even after a mismatch.
    for (const char* n : names) saved.count(n) ? setenv(n, saved[n].c_str(), 1) : unsetenv(n);
}

TEST(Lang, a_catalogue_in_force_translates_and_leaves_what_it_lacks_english) {
    ASSERT_EQ(Lang_Init("de", kLang.c_str()), 1);
    EXPECT_STREQ(Lang_Code(), "de");
    EXPECT_STREQ(Lang_Text("First light"), "Erstes Licht");
    EXPECT_STREQ(Lang_Text("no such text"), "no such text");
    ASSERT_EQ(Lang_Init("", kLang.c_str()), 1);  // the suite's environment is English
    const char* english = "First light";
    // Compares pointers, not characters: in English the caller's own string comes back.
    EXPECT_EQ(Lang_Text(english), english);
    EXPECT_EQ(Lang_Init("de", "/nonexistent"), 0);
    EXPECT_STREQ(Lang_Code(), "en");
}

TEST(Lang, the_po_reader_joins_lines_undoes_escapes_and_skips_fuzzy_entries) {
    ScratchDir dir("lang-po");
    WriteFile("t.po",
              "msgid \"\"\nmsgstr \"Language: de\\n\"\n\n"
              "# a comment\nmsgid \"one \"\n\"line\"\nmsgstr \"eine \"\n\"Zeile\"\n\n"
              "msgid \"say \\\"hi\\\"\\n\"\nmsgstr \"sag \\\"hallo\\\"\\n\"\n\n"
              "#, fuzzy\nmsgid \"guess\"\nmsgstr \"geraten\"\n\n"
              "msgid \"open\"\nmsgstr \"\"\n");
    std::map<std::string, std::string> m = Entries("t.po");
    // The header with its empty id and the fuzzy entry are gone, while the untranslated one stays
    // with an empty text.
    EXPECT_EQ(m, (std::map<std::string, std::string>{
                     {"one line", "eine Zeile"}, {"say \"hi\"\n", "sag \"hallo\"\n"}, {"open", ""}}));
    WriteFile("bad.po", "msgid \"cut\nmsgstr \"\"\n");
    int n = 0;
    EXPECT_EQ(Lang_ReadPo("bad.po", &n), nullptr);
}
