#include "value.h"

#include "text.h"

namespace vexa::model {

std::u16string errorValueText(std::int32_t code) {
    switch (static_cast<ErrorValue>(code)) {
    case ErrorValue::Null: return u"!!Null";
    case ErrorValue::Div0: return u"!!Div0";
    case ErrorValue::Val: return u"!!Val";
    case ErrorValue::Ref: return u"!!Ref";
    case ErrorValue::Name: return u"!!Name";
    case ErrorValue::Num: return u"!!Num";
    case ErrorValue::NA: return u"!!NA";
    }
    return u"Err" + decimalText(code);
}

} // namespace vexa::model
