// Failing SQLite writes on demand: a VFS over the default one, registered as the default the
// first time a SqliteWriteFaults is made, that answers an I/O error to every write, sync and
// truncate of the files whose path holds a given text while the faults are on. Reads go through,
// so a test sees what the file kept. Connections opened before the first SqliteWriteFaults are
// not affected.
#pragma once

#include <string>

class SqliteWriteFaults {
 public:
  // Off until FailWritesTo. Turned off again when the object goes.
  SqliteWriteFaults();
  ~SqliteWriteFaults();
  SqliteWriteFaults(const SqliteWriteFaults&) = delete;
  SqliteWriteFaults& operator=(const SqliteWriteFaults&) = delete;

  // Every write of a file whose path contains `pathPart` (its journal too) fails from now on.
  void FailWritesTo(const std::string& pathPart);
  void Stop();
  // Writes refused since the object was made.
  int RefusedWrites() const;
};
