#pragma once

#include "library_store.h"

namespace talvora::devserver {

// A realistic library in English, Portuguese and Russian: nested folders, multi-line texts, an
// empty folder, a response without text and one whose text needs escaping in HTML.
void seedDemoLibrary(LibraryStore& store, qint64 userId);

// A small library of its own for the second operator.
void seedSecondLibrary(LibraryStore& store, qint64 userId);

// A large library for benchmarks; the same arguments always give the same library.
void seedGeneratedLibrary(LibraryStore& store, qint64 userId, int lists, int itemsPerList, int textBytes);

}  // namespace talvora::devserver
