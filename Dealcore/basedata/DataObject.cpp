/*
 * Defines the destructor of CDataObject, defaulted outside the class body.
 */
#include "Dealcore/basedata/DataObject.h"

namespace Zelv::Dealcore {

CDataObject::~CDataObject() = default;

}  // namespace Zelv::Dealcore
