#pragma once
// One game at a time writes a data folder. Two processes on one folder would each keep a copy of
// the progress in memory and write it back whole, so a level won in one is wiped by the next save
// of the other. The first process to open the folder holds an advisory lock on "huddle.lock" in it
// for as long as it runs (the system drops the lock when the process ends, however it ends); a
// second one finds it held and plays without saving.
#include <memory>
#include <string>

namespace Orbel {

class DataFolderLock {
public:
    // Takes the lock on `folder`. Returns it, or nullptr when another process holds it, with
    // `holder` saying who ("process 1234") or, when the lock could not be tried at all (a
    // read-only folder), the system's reason after "cannot lock: ".
    static std::unique_ptr<DataFolderLock> TryTake(const std::string& folder, std::string& holder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::string& path() const { return _path; }

private:
    DataFolderLock(int fd, std::string path) : _fd(fd), _path(std::move(path)) {}
    int _fd;
    std::string _path;
};

}  // namespace Orbel
