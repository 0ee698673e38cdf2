#pragma once
// A file in the temporary folder that this running copy holds from start to close. Holds are
// advisory locks (flock): they keep other running copies of the program from replacing or
// deleting the file, and they tell the last copy to close that it may delete it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

class THeldFile {
 public:
  // The decoder program or its library: writes `dataIfMissing` into `fileName` when no file of
  // that name exists (a present file is used unchanged), then holds it shared with the other
  // running copies. Fails with the file-creation error.
  static std::unique_ptr<THeldFile> HoldShared(const std::filesystem::path& fileName,
                                               std::span<const uint8_t> dataIfMissing,
                                               std::filesystem::perms permissions);

  // The preview file "<stem>_<n>.temp" in `folder`: the first n from 0 whose file does not exist,
  // 999 when all of 0 to 999 exist (then emptied). Held exclusively; fails with the
  // file-creation error when another running copy holds it.
  static std::unique_ptr<THeldFile> CreatePreview(const std::filesystem::path& folder,
                                                  const std::string& stem);

  ~THeldFile();
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  const std::filesystem::path& Path() const { return FPath; }

  // Replaces the whole content with `data` through the held descriptor, so the file keeps its
  // inode and this copy never lets go of it. Fails with the file-creation error when the file
  // is no longer held and with "Stream write error" when the bytes do not fit; the file is then
  // left empty rather than half-written.
  void Rewrite(std::span<const uint8_t> data);

  // Lets go of the file and deletes it, unless another running copy still holds it.
  void ReleaseAndDelete();

 private:
  THeldFile(std::filesystem::path path, int fd) : FPath(std::move(path)), FFd(fd) {}
  void Release();

  std::filesystem::path FPath;
  int FFd = -1;
};
