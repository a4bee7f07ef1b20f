// Script class proxies: for each of a chosen set of script classes (502 of them, over the core and
// 27 feature modules) a small cache that holds the class, and a pinned empty array of it, once the
// script assemblies are loaded, so native code takes the class or a field offset with one load
// instead of a lookup by name. Each proxy registers itself in the proxy registry at start-up; the
// registry's init and reset walks fill and empty every cache. A proxy whose class (or assembly) is
// absent stays empty and logs nothing. Main thread; no lock.
#pragma once
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// A field of a proxied class whose offset native code reads.
struct ScriptingProxyFieldRecord
{
    SInt32 offset;          // from the object's start, header included; -1 until the field is found
    const char* nativeName; // static text, never cleared
    ScriptingFieldPtr field;
};

// The readers of proxy caches. Null, and offsets -1, while the class is not loaded.
enum GUIContentProxyField
{
    kGUIContentProxyText = 0,    // "m_Text"
    kGUIContentProxyImage = 1,   // "m_Image"
    kGUIContentProxyTooltip = 2, // "m_Tooltip"
};
const ScriptingProxyFieldRecord& GetGUIContentProxyField(GUIContentProxyField which);
ScriptingClassPtr GetGUIStyleProxyClass();
const ScriptingProxyFieldRecord& GetObjectProxyCachedPtrField(); // "m_CachedPtr" of KovraEngine.Object

// The registry name of a proxy: "::Scripting::", the namespace with each '.' written "::", "::",
// the enclosing class and "::" for a nested class, the class name, "_N" for a generic class of N
// type parameters, then "Proxy".
core::string MakeScriptingProxyName(const char* nameSpace, const char* enclosingClass, const char* className,
                                    int genericArity);

// The static initialiser of the core, game-center and 2D-physics proxies: empties their caches and
// links their registration nodes. Run when the program is loaded; later calls do nothing.
void InitializeCoreModuleProxies();
