// SPDX-License-Identifier: MIT
#include "CheckedMath.h"

namespace checked {

void RaiseInvalid() { throw EInvalidOp(); }
void RaiseOverflow() { throw EOverflow(); }
void RaiseZeroDivide() { throw EZeroDivide(); }

} // namespace checked
