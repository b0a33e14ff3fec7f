/*
 * Compares the free bytes on the database's disk with the 512 MiB limit; exactly 512 MiB free
 * still passes.
 */
#include "sites/DatabaseSpace.h"

#include "platform/DiskSpace.h"

namespace kovra {

std::string LowDatabaseSpaceText(const std::string& databasePath) {
  const auto free = FreeDiskBytes(databasePath);
  if (!free || *free >= kMinFreeDatabaseBytes) return "";
  return "数据库文件：" + databasePath + " 所在磁盘的剩余空间不足512M，请删除一些分析数据或清理磁盘后再使用本系统。";
}

}  // namespace kovra
