// Whole-file reading and writing with the retries that get past a file that
// another program (a virus scanner, a backup tool) holds open for a moment,
// the data root, and the recursive folder deletion. All paths are relative
// to the data root unless they are full paths. Results are Win32 error
// codes, 0 for success and -1 for "too large".
#pragma once

#include <cstdint>
#include <cstddef>

constexpr int32_t kFileTooLarge = -1;
// The name of WriteWholeFile's temporary file is its target's followed by
// this: such a file outlives its write only when the program was ended
// inside it.
constexpr char kUnfinishedWriteSuffix[] = ".~tmp";

// The data folder: set once at start-up and kept as a full path (a
// relative one is taken from the current folder of that moment). Every
// relative path of the file layer names a file below it, wherever the
// process's current folder has moved since; MakeDataRootCurrent only puts
// the process back there (for programs it starts).
void SetDataRoot(const char* path);
const char* GetDataRoot();
bool MakeDataRootCurrent();
// The relative path below the data root (unchanged while no root is set,
// or when it does not fit).
void MakeDataRootPath(const char* relative, char* out, size_t size);

// A new block of size + 1 bytes holding the file and a terminating zero, or
// null. A missing or empty file gives null silently; a read error shows the
// error box unless quiet. Free the block with FreeWholeFile.
char* LoadWholeFile(const char* path, int64_t* sizeOut, bool quiet);
void FreeWholeFile(char* block);

// Reads the whole file into the caller's buffer of max bytes: 0 on success
// (also for an empty file, with nothing read), -1 when the file is larger
// than max, else the Win32 error. When bytesRead is given it receives the
// file's size.
int32_t ReadFileInto(const char* path, void* buffer, int64_t max, int64_t* bytesRead = nullptr);

// Reads the first len bytes of a file that holds at least that many: 0, the
// Win32 error, or ERROR_HANDLE_EOF (38) when the file is shorter.
int32_t ReadFilePrefix(const char* path, void* buffer, int64_t len);

// Writes the buffer as the whole file. The bytes go to a temporary file
// beside it first, which then replaces the old file: a failed write leaves
// the old file as it was. len of 0 or less leaves an empty file.
int32_t WriteWholeFile(const char* path, const void* buffer, int64_t len);

// Writes all size bytes at the file's position, once: a write that took
// part goes on with the rest; one that takes nothing and names no error
// means the disk has no room left, told as the full-disk error (112).
// file is a FileHandle of the platform seam (Platform.h, which this header
// leaves out: its names meet the shell's in Windows files).
int32_t WriteAllOf(intptr_t file, const void* buffer, uint32_t size);

// The first four bytes as u32 (magics); 0 when unreadable or shorter.
uint32_t ReadFileFirstDword(const char* path);
// The file's size, or -1 when it cannot be opened.
int64_t GetFileSizeByName(const char* path);
// The same with the reason: 0 and the size, or the Win32 error of the open
// (2 or 3 when the file or its folder does not exist).
int32_t QueryFileSize(const char* path, int64_t* size);
inline bool IsMissingFileError(int32_t error) { return error == 2 || error == 3; }

// path ends with a backslash. Deletes every file below it and every
// subfolder, then the folder itself when removeSelf. 1 on success (or the
// result of removing the folder itself), 0 when the folder cannot be listed.
int DeleteFolderTree(const char* path, bool removeSelf);

// Joins folder and name with a backslash into out; false when it does not fit.
bool JoinPath(char* out, size_t size, const char* folder, const char* name);
