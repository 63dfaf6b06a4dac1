#pragma once

#include <string>
#include <typeinfo>

namespace ui {

// The class name of a dynamic type without its namespaces: "ui::Label" gives "Label".
std::string typeNameOf(const std::type_info& type);

}  // namespace ui
