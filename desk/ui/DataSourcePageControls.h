#pragma once
// Control numbers of the data-source page (4600) of the settings window,
// shown to administrators only. Each widget's objectName is its number.
namespace DataSourcePageControls {
enum Id : int {
    IdPage = 4600,             // the data-source page itself
    IdLocalBook = 4601,        // radio "本机账本": the file beside the program
    IdServerBook = 4602,       // radio "服务器账本": a PostgreSQL database
    IdLocalFile = 4603,        // the local book's file, shown
    IdHost = 4604,             // "服务器": host name or address
    IdPort = 4605,             // "端口": 1..65535
    IdDatabase = 4606,         // "数据库"
    IdUser = 4607,             // "用户名"
    IdPassword = 4608,         // "密码", masked; never filled in from anywhere
    IdSslMode = 4609,          // "SSL 模式": disable .. verify-full
    IdRememberPassword = 4610, // "记住密码": into libpq's password file
    IdTestButton = 4611,       // "测试连接"
    IdSaveButton = 4612,       // "保存": the choice, used from the next start
    IdMoveButton = 4613,       // "迁移到服务器": the local book into the server book
};
}
