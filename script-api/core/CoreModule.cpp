// Touching each class's StaticClass() registers it (and keeps its object file in the program).
#include "script-api/core/CoreModule.h"

#include "script-api/core/CoreModuleServices.h"

#include "script-api/core/Component.h"
#include "script-api/core/ComponentAttributes.h"
#include "script-api/core/Coroutine.h"
#include "script-api/core/EngineAssembly.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Object.h"
#include "script-api/core/RectTransform.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Transform.h"

void kovraengine::RegisterCoreModuleScriptClasses()
{
    aotrun::Class* const classes[] = {
        EngineAssemblyModuleClass(), // loads the umbrella assembly the engine's look-ups name
        Object::StaticClass(),
        GameObject::StaticClass(),
        LayerMask::StaticClass(),
        Component::StaticClass(),
        Behaviour::StaticClass(),
        ScriptBehaviour::StaticClass(),
        Transform::StaticClass(),
        RectTransform::StaticClass(),
        YieldInstruction::StaticClass(),
        Coroutine::StaticClass(),
        WaitConditionInstruction::StaticClass(),
        ContextMenu::StaticClass(),
        DefaultExecutionOrder::StaticClass(),
        ExecuteAlways::StaticClass(),
        ExecuteInEditMode::StaticClass(),
        DisallowMultipleInclusionAttribute::StaticClass(),
        ExcludeFromObjectFactoryAttribute::StaticClass(),
        ExcludeFromPresetAttribute::StaticClass(),
        ExtensionOfNativeClassAttribute::StaticClass(),
        RequiredComponentsAttribute::StaticClass(),
        FailedToLoadScriptObject::StaticClass(),
        DrivenLayoutTracker::StaticClass(),
        AttributeHelperEngine::StaticClass(),
        // The arrays these classes read as typed C++ arrays: registered before the engine makes any,
        // so that every one is constructed as its C++ type.
        aotrun::Array<Component*>::StaticClass(),
        aotrun::Array<aotrun::TypeObject*>::StaticClass(),
        aotrun::Array<aotrun::String*>::StaticClass(),
    };
    (void)classes;
    RegisterCoreModuleServiceClasses();
}
