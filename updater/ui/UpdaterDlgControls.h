#pragma once

namespace UpdaterDlgControls {
enum Id : int {
    IdProgress = 1000,      // progress bar, elapsed time of the download
    IdDownloadLabel = 1001, // "下载升级文件", highlighted while downloading
    IdFinishLabel = 1002,   // "完成升级操作", highlighted once downloaded
    IdInstallButton = 1003, // 确定: install (or give up after a failure)
    IdCancelButton = 1004,  // 取消: drop the download, start the old program
};
}
