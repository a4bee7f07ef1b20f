// Composite formatting with indexed placeholders, as script code formats texts: "{0}" takes the
// text of argument 0, "{1,-6}" pads argument 1 to six characters (left-aligned for a negative
// width), "{{" and "}}" are literal braces. A format specifier after ":" is accepted and ignored.
// A null argument gives the empty text. A null format or array raises ArgumentNullException; a
// malformed format or an index past the arguments raises FormatException.
#pragma once
#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace kovraengine
{
class FormatException : public aotrun::SystemException
{
    AOTRUN_CLASS(FormatException, aotrun::SystemException)
    using aotrun::SystemException::SystemException;
};

aotrun::String* EngineStringFormat(aotrun::String* format, aotrun::Array<aotrun::Object*>* args);
// The text of one value for formatting and logging: null gives null; single and double values use
// the invariant culture (a decimal point, the shortest text that reads back to the same value);
// everything else its own ToString.
aotrun::String* InvariantText(aotrun::Object* value);
} // namespace kovraengine
