// SafeFile: opening the files the game reads (levels, the save, pictures, sounds) without trusting
// them. A FIFO, a device or a folder in a file's place would block the game or read forever, so
// only regular files are opened, and never in a way that can wait. Also the temporary files the
// save and the screenshot are written through. POSIX only; every reader in the game goes through here.
#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <cstddef>
#include <cstdio>

// What a failed open met. SafeFile_Missing covers every failure of the open itself (no such file,
// no permission); the caller decides whether that is worth a line.
enum SafeFileError { SafeFile_Ok, SafeFile_Missing, SafeFile_NotRegular, SafeFile_TooBig, SafeFile_Failed };

// Opens a regular file for reading as a stream. Null on failure, with `why` (if given, `whysize`
// bytes) saying what is wrong in a few words, e.g. "data/x.bmp is a FIFO, not a regular file".
FILE* SafeFile_Open(const char* path, SafeFileError* err, char* why, size_t whysize);

// Reads a whole regular file of at most `max` bytes into a buffer of its own (free() it). An empty
// file gives a valid buffer and *size 0. Null on failure, as for SafeFile_Open.
unsigned char* SafeFile_ReadAll(const char* path, size_t max, size_t* size, SafeFileError* err, char* why,
                                size_t whysize);

// Creates a new file beside `path` (same folder, its name plus a unique ending) that cannot be a
// link or an older file. Returns its descriptor and writes its name to `tmp`, or -1.
int SafeFile_CreateTemp(const char* path, char* tmp, size_t tmpsize);

// Removes what a write through SafeFile_Replace left when the program was killed between the temp
// file's write and its rename: files beside `path` named as SafeFile_CreateTemp names them, regular
// (not links), at most `max_size` bytes, and older than a few seconds (a live copy of the program may
// be writing one). Returns how many were removed.
int SafeFile_RemoveStrayTemps(const char* path, long max_size);

// Writes all `size` bytes to the descriptor, flushes them to the disk and closes it; 0 on any failure
// (the descriptor is closed either way).
int SafeFile_WriteClose(int fd, const void* data, size_t size);

// Puts `size` bytes in place of the file at `path`: written to a new file beside it and renamed over
// it, so a crash or a full disk never leaves it cut and a link in its place is replaced rather than
// written through. Where the folder takes no new file, the file is overwritten in place instead, in
// one write and cut to its new length; a kill between the two leaves the new bytes followed by line
// ends. 0 when nothing could be written (the old file then left whole).
int SafeFile_Replace(const char* path, const void* data, size_t size);

#endif
