#pragma once

#include <QString>

#include <cstdint>

// Where a code address lies: the file name of the loaded module (executable or shared library)
// that holds it, without directory, and the address's distance from the module's start.
struct ModuleLocation {
    QString moduleName;
    std::uintptr_t offset = 0;
};

// Throws nothing; an address outside every module gives the executable's name and offset 0.
ModuleLocation locateCode(const void* address);
