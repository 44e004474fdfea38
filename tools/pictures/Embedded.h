// The sprite text files, compiled in (see embed.cmake).
#pragma once

struct EmbeddedFile {
    const char* name;
    const char* text;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const int kEmbeddedFileCount;
