// The Date class: not built yet; registered so that the class has its place.
#include "Builtins.h"

#include "../Vm.h"

namespace swf::avm1 {

void registerDate(Vm& /*vm*/, Object* /*global*/) {}

} // namespace swf::avm1
