// Lang: the player's language. Every word a screen shows goes through Lang_Text, which gives the
// English text itself (the key) back in English, or its translation from the catalogue
// data/lang/<code>.po (gettext's format, read here directly so that no build step or library is
// needed, the browser's build included). A text the catalogue lacks stays English.
// The language: the `language` setting, or when it is empty the first of LANGUAGE (a colon list),
// LC_ALL, LC_MESSAGES and LANG that names one we have ("de_DE.UTF-8" is "de"); "C", "POSIX", "en"
// or none is English. The browser's page hands its language in as LANGUAGE. Log lines are never
// translated. Main thread only.
#ifndef LANG_H
#define LANG_H

#include <string>

// Marks a text in a table for the catalogue's collector (xgettext -kLANG_N); translated where drawn.
#define LANG_N(text) text

// Chooses the language from the setting (null or "" for the environment's) and reads its
// catalogue from the folder (normally "data/lang"). Returns 0 if a catalogue could not be read, which
// leaves English.
int Lang_Init(const char* setting, const char* folder);
// The text in the language in force, or the English text itself; the pointer lives until the next
// Lang_Init.
const char* Lang_Text(const char* english);
// A line made from a translated printf format: Lang_Format("Delete %s?", name). The catalogue's
// check keeps each translation's conversions those of the English.
std::string Lang_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "en", "de", "es": the language in force.
const char* Lang_Code();

// The language a setting and an environment name, without reading anything: the code ("de"),
// "en" for English. `known` lists the codes there are catalogues for.
const char* Lang_Choose(const char* setting, const char* const* known, int n_known);

// ---- the catalogue format, for the checks ----
struct LangEntry {
    const char* id;   // the English
    const char* str;  // the translation ("" when none)
};
// Reads a .po file's entries (fuzzy ones and the header left out); the count in *n, null on error.
// The entries live until the next read.
const LangEntry* Lang_ReadPo(const char* path, int* n);

#endif
