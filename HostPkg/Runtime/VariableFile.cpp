/** @file
  Encoding, checking, reading and atomic writing of the variable file.
**/

#include "VariableFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kov::Host {

namespace {

// These two sets are the only ones accepted in a file; DecodeVariableFile compares for equality,
// so any further bit is refused.
constexpr UINT32  kStoredNonVolatile      = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32  kStoredNonVolatileRuntime = kStoredNonVolatile | EFI_VARIABLE_RUNTIME_ACCESS;

void
Append (
  std::vector<UINT8>  &Bytes,
  const void          *Data,
  size_t              Size
  )
{
  const UINT8  *Start = static_cast<const UINT8 *> (Data);

  Bytes.insert (Bytes.end (), Start, Start + Size);
}

// Has to be called straight after the failed call, before another one changes errno.
std::string
ErrnoText (
  const char  *What
  )
{
  return std::string (What) + ": " + std::strerror (errno);
}

/// A file descriptor that is closed on every return path.
class SCOPED_FD {
public:
  // Takes ownership of the descriptor. A negative one from a failed open is accepted and never
  // closed.
  explicit SCOPED_FD (int Fd) : mFd (Fd) {}
  ~SCOPED_FD ()
  {
    if (mFd >= 0) {
      close (mFd);
    }
  }

  // A copy would close the same descriptor twice.
  SCOPED_FD (const SCOPED_FD &)            = delete;
  SCOPED_FD &operator= (const SCOPED_FD &) = delete;

  int
  Get () const
  {
    return mFd;
  }

  /// Closes now, so that a failure of the close can be seen.
  bool
  Close ()
  {
    int  Result = close (mFd);

    // Cleared even if the close failed, because the number may soon belong to another file and the
    // destructor must not close that one.
    mFd = -1;
    return Result == 0;
  }

private:
  int  mFd;
};

bool
WriteAll (
  int                     Fd,
  std::span<const UINT8>  Bytes
  )
{
  size_t  Done = 0;

  // write may take fewer bytes than offered, so the loop goes on from where it stopped. A signal
  // that interrupts it before any byte was taken just repeats the call.
  while (Done < Bytes.size ()) {
    ssize_t  Written = write (Fd, Bytes.data () + Done, Bytes.size () - Done);
    if (Written < 0) {
      if (errno == EINTR) {
        continue;
      }

      return false;
    }

    Done += static_cast<size_t> (Written);
  }

  return true;
}

/// Writes the temporary file completely and durably.
bool
WriteTemporary (
  const std::filesystem::path  &Temporary,
  std::span<const UINT8>       Bytes,
  std::string                  &Problem
  )
{
  //
  // A temporary file left by a run that died while writing is stale:
  // remove it, so that the exclusive create below does not follow anything
  // planted at that name.
  //
  if ((unlink (Temporary.c_str ()) != 0) && (errno != ENOENT)) {
    Problem = ErrnoText ("cannot remove the old temporary file");
    return false;
  }

  SCOPED_FD  Fd (open (Temporary.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (Fd.Get () < 0) {
    Problem = ErrnoText ("cannot create the temporary file");
    return false;
  }

  // The order matters: the bytes must be on the disk before the caller renames the file, or a
  // power loss could leave the final name on incomplete data. Each error text is taken before
  // another call can change errno.
  if (!WriteAll (Fd.Get (), Bytes)) {
    Problem = ErrnoText ("cannot write the temporary file");
  } else if (fsync (Fd.Get ()) != 0) {
    Problem = ErrnoText ("cannot flush the temporary file");
  } else if (!Fd.Close ()) {
    Problem = ErrnoText ("cannot close the temporary file");
  } else {
    return true;
  }

  // Reached after a failure of any of the three steps, so that no partial file stays behind.
  // Removing the name works even while the descriptor is still open.
  unlink (Temporary.c_str ());
  return false;
}

} // namespace

std::vector<UINT8>
EncodeVariableFile (
  const std::vector<VariableStore::VARIABLE>  &Variables,
  UINT32                                      High
  )
{
  std::vector<UINT8>    Bytes;
  VARIABLE_FILE_HEADER  Header {};

  std::memcpy (Header.Magic, kVariableFileMagic, sizeof (Header.Magic));
  Header.Version       = kVariableFileVersion;
  Header.MonotonicHigh = High;
  // Goes in with a record count of 0, which is filled in after the loop.
  Append (Bytes, &Header, sizeof (Header));

  for (const VariableStore::VARIABLE &Variable : Variables) {
    // Volatile variables are skipped here, so callers may pass the whole store.
    if ((Variable.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
      continue;
    }

    VARIABLE_FILE_RECORD  Record {};
    Record.VendorGuid = Variable.VendorGuid;
    Record.Attributes = Variable.Attributes;
    // Counts bytes with the terminator, so a name of 3 characters gives 8. c_str supplies that
    // terminator when the name is appended.
    Record.NameSize   = static_cast<UINT32> ((Variable.Name.size () + 1) * sizeof (CHAR16));
    Record.DataSize   = static_cast<UINT32> (Variable.Data.size ());
    Append (Bytes, &Record, sizeof (Record));
    Append (Bytes, Variable.Name.c_str (), Record.NameSize);
    Append (Bytes, Variable.Data.data (), Record.DataSize);
    Header.RecordCount++;
  }

  // The count is known only now, and it has to be in place before the CRC is taken over it.
  std::memcpy (Bytes.data () + OFFSET_OF (VARIABLE_FILE_HEADER, RecordCount), &Header.RecordCount,
               sizeof (Header.RecordCount));
  // Covers the header and all records but not itself, just as DecodeVariableFile computes it.
  UINT32  Crc = Crc32 (Bytes.data (), Bytes.size ());
  Append (Bytes, &Crc, sizeof (Crc));
  return Bytes;
}

std::optional<VARIABLE_FILE_CONTENT>
DecodeVariableFile (
  std::span<const UINT8>  Bytes,
  std::string             &Problem
  )
{
  VARIABLE_FILE_HEADER  Header;
  UINT32                StoredCrc;

  // The smallest file is a header and a CRC with no records. This check also keeps the subtraction
  // for End from wrapping.
  if (Bytes.size () < sizeof (Header) + sizeof (StoredCrc)) {
    Problem = "the file is too short";
    return std::nullopt;
  }

  std::memcpy (&Header, Bytes.data (), sizeof (Header));
  // Magic and version come before the CRC, so that a foreign or unknown file is reported as such
  // and not as a damaged one.
  if (std::memcmp (Header.Magic, kVariableFileMagic, sizeof (Header.Magic)) != 0) {
    Problem = "the file is not a variable file";
    return std::nullopt;
  }

  if (Header.Version != kVariableFileVersion) {
    Problem = "the file has the unknown version " + std::to_string (Header.Version);
    return std::nullopt;
  }

  size_t  End = Bytes.size () - sizeof (StoredCrc);
  std::memcpy (&StoredCrc, Bytes.data () + End, sizeof (StoredCrc));
  if (StoredCrc != Crc32 (Bytes.data (), End)) {
    Problem = "the file's CRC does not match (truncated or damaged)";
    return std::nullopt;
  }

  VARIABLE_FILE_CONTENT  Content;
  Content.MonotonicHigh = Header.MonotonicHigh;

  // The GUID is kept as a byte array because the set needs an ordering, which arrays have.
  std::set<std::pair<std::array<UINT8, sizeof (EFI_GUID)>, std::u16string>>  Seen;
  size_t                                                                    Offset = sizeof (Header);
  UINT64                                                                    Usage  = 0;

  // Offset never passes End, so End - Offset cannot wrap. The count itself needs no limit: each
  // record uses up bytes, so one that is too high ends at the cut-short check.
  for (UINT32 Index = 0; Index < Header.RecordCount; Index++) {
    std::string  Which = "record " + std::to_string (Index) + " ";

    VARIABLE_FILE_RECORD  Record;
    if (End - Offset < sizeof (Record)) {
      Problem = Which + "is cut short";
      return std::nullopt;
    }

    // Copied out because a record may start at any byte, aligned for the structure or not.
    std::memcpy (&Record, Bytes.data () + Offset, sizeof (Record));
    Offset += sizeof (Record);
    // A name needs at least one character and its terminator, 4 bytes. Empty data is refused since
    // a variable without data does not exist. The sum is made in 64 bits so that two large sizes
    // cannot wrap below the limit.
    if ((Record.NameSize % sizeof (CHAR16) != 0) || (Record.NameSize < 2 * sizeof (CHAR16)) ||
        (Record.DataSize == 0) ||
        (UINT64 (Record.NameSize) + Record.DataSize > VariableStore::kMaxVariableSize))
    {
      Problem = Which + "has impossible sizes";
      return std::nullopt;
    }

    // Has to pass before the name and data are copied, as both sizes come from the file.
    if (End - Offset < UINT64 (Record.NameSize) + Record.DataSize) {
      Problem = Which + "is cut short";
      return std::nullopt;
    }

    if ((Record.Attributes != kStoredNonVolatile) && (Record.Attributes != kStoredNonVolatileRuntime)) {
      Problem = Which + "has impossible attributes";
      return std::nullopt;
    }

    VariableStore::VARIABLE  Variable;
    Variable.VendorGuid = Record.VendorGuid;
    Variable.Attributes = Record.Attributes;
    // Sized with the terminator included, so that it can be checked below and then dropped.
    Variable.Name.resize (Record.NameSize / sizeof (CHAR16));
    std::memcpy (Variable.Name.data (), Bytes.data () + Offset, Record.NameSize);
    Offset += Record.NameSize;
    // The first NUL must also be the last character. One further in would give a name that ends
    // earlier for callers than it does in the store.
    if ((Variable.Name.back () != u'\0') || (Variable.Name.find (u'\0') != Variable.Name.size () - 1)) {
      Problem = Which + "has a name that is not terminated where its size says";
      return std::nullopt;
    }

    Variable.Name.pop_back ();
    Variable.Data.assign (Bytes.data () + Offset, Bytes.data () + Offset + Record.DataSize);
    Offset += Record.DataSize;

    std::array<UINT8, sizeof (EFI_GUID)>  GuidBytes;
    std::memcpy (GuidBytes.data (), &Variable.VendorGuid, sizeof (EFI_GUID));
    // emplace reports false if the pair is already there. The same name under another GUID is a
    // different variable and passes.
    if (!Seen.emplace (GuidBytes, Variable.Name).second) {
      Problem = Which + "repeats a variable";
      return std::nullopt;
    }

    // Counts as the store does, with the terminator in NameSize: 28 + 6 + 5 = 39 for a name of two
    // characters and 5 bytes of data.
    Usage += VariableStore::kRecordOverhead + Record.NameSize + Record.DataSize;
    if (Usage > VariableStore::kStorageSize) {
      Problem = "the variables exceed the store's size";
      return std::nullopt;
    }

    // Keeps the order of the file, on which the order of a later walk depends.
    Content.Variables.push_back (std::move (Variable));
  }

  // Catches a record count that is too low, which would otherwise drop variables silently.
  if (Offset != End) {
    Problem = "the file has bytes after its last record";
    return std::nullopt;
  }

  return Content;
}

FILE_READ_RESULT
ReadWholeFile (
  const std::filesystem::path  &File,
  size_t                       MaxSize,
  std::vector<UINT8>           &Bytes,
  std::string                  &Problem
  )
{
  SCOPED_FD  Fd (open (File.c_str (), O_RDONLY | O_CLOEXEC));
  if (Fd.Get () < 0) {
    // A file that does not exist is no failure, so it has its own result and leaves Problem alone.
    if (errno == ENOENT) {
      return FILE_READ_RESULT::Absent;
    }

    Problem = ErrnoText ("cannot open the file");
    return FILE_READ_RESULT::Failed;
  }

  struct stat  Information;
  // Asks about the open descriptor and not the path, so the answer is for the very file that is
  // read below.
  if (fstat (Fd.Get (), &Information) != 0) {
    Problem = ErrnoText ("cannot examine the file");
    return FILE_READ_RESULT::Failed;
  }

  // Opening a folder for reading succeeds, so it has to be caught here.
  if (!S_ISREG (Information.st_mode)) {
    Problem = "the file is not a regular file";
    return FILE_READ_RESULT::Failed;
  }

  // Checked before the buffer is sized, so an oversized file cannot claim that much memory.
  if (static_cast<UINT64> (Information.st_size) > MaxSize) {
    Problem = "the file is larger than any variable store";
    return FILE_READ_RESULT::Failed;
  }

  Bytes.resize (static_cast<size_t> (Information.st_size));
  size_t  Done = 0;
  // read may return less than asked for, so the loop runs until the size is reached or the file
  // ends.
  while (Done < Bytes.size ()) {
    ssize_t  Count = read (Fd.Get (), Bytes.data () + Done, Bytes.size () - Done);
    if ((Count < 0) && (errno == EINTR)) {
      continue;
    }

    if (Count < 0) {
      Problem = ErrnoText ("cannot read the file");
      return FILE_READ_RESULT::Failed;
    }

    if (Count == 0) {
      //
      // The file shrank since fstat: what was read is all there is, and
      // the CRC check will judge it.
      //
      Bytes.resize (Done);
      break;
    }

    Done += static_cast<size_t> (Count);
  }

  return FILE_READ_RESULT::Read;
}

bool
WriteFileAtomically (
  const std::filesystem::path  &File,
  std::span<const UINT8>       Bytes,
  std::string                  &Problem
  )
{
  // The temporary file stands beside the target, as rename works only within one file system.
  std::filesystem::path  Temporary = File;
  Temporary += ".tmp";

  // Up to here the old file has not been touched, so a failure leaves it whole.
  if (!WriteTemporary (Temporary, Bytes, Problem)) {
    return false;
  }

  // The replacement is a single step: whoever opens the file finds either the old content or the
  // new.
  if (rename (Temporary.c_str (), File.c_str ()) != 0) {
    Problem = ErrnoText ("cannot rename the temporary file over the file");
    unlink (Temporary.c_str ());
    return false;
  }

  //
  // The rename is in place; flushing the folder makes it survive a power
  // loss.  Should that flush fail, the new content is still the file's, so
  // the write counts as done.
  //
  std::filesystem::path  Folder = File.parent_path ();
  // A bare file name has an empty parent path, which open would refuse; it means the current
  // folder.
  SCOPED_FD              FolderFd (open (Folder.empty () ? "." : Folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (FolderFd.Get () >= 0) {
    fsync (FolderFd.Get ());
  }

  return true;
}

} // namespace Kov::Host
