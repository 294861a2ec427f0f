/*
 * Turns a code address into a module file name and an offset by asking the dynamic linker which
 * loaded object covers it.
 */
#include "ModuleLocation.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

ModuleLocation locateCode(const void* address) {
    ModuleLocation where;
    Dl_info info{};
    // dladdr returns 0 on failure; the offset then stays 0 and the executable's name is filled in
    // below.
    if (address && dladdr(address, &info) != 0 && info.dli_fbase) {
        where.offset = reinterpret_cast<std::uintptr_t>(address) -
                       reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        if (info.dli_fname && *info.dli_fname) {
            where.moduleName = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        }
    }
    if (where.moduleName.isEmpty()) {
        // The dynamic linker names the main program by an empty string.
        where.moduleName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    return where;
}
