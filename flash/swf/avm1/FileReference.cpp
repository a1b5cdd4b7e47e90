// flash.net.FileReference and FileReferenceList, answering as a player with no user: browse and
// download open a dialog (true) that no one uses, so once the frame's scripts have run it is
// cancelled and the listeners hear onCancel. No file is ever selected: the file's properties and
// fileList stay undefined and upload has nothing to send. The objects broadcast to their
// listeners as AsBroadcaster's do.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "Interpreter.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// A dialog of this object is open.
struct DialogPart : NativePart {
    bool Open = false;
};

Interpreter* MachineOf(Realm& R) { return dynamic_cast<Interpreter*>(R.GetScriptHost()); }

Value Construct(CallArgs& A)
{
    if (Object* Self = A.This.ObjectOrNull(); Self && A.Construct) {
        InitializeBroadcaster(A.R, *Self);
        Self->SetPart(std::make_unique<DialogPart>());
    }
    return Value();
}

// The dialog is closed unused: onCancel(this).
Value CancelDialog(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return Value();
    if (DialogPart* P = Self->PartOf<DialogPart>())
        P->Open = false;
    Value Args[] = {Value("onCancel"), A.This};
    A.R.CallMethod(*Self, "broadcastMessage", Args);
    return Value();
}

// Opens the dialog of Self (one at a time); false when one is open.
bool OpenDialog(Realm& R, Object& Self)
{
    DialogPart* P = Self.PartOf<DialogPart>();
    Interpreter* M = MachineOf(R);
    if (!P || P->Open || !M)
        return false;
    FunctionObject* Cancel = R.NewNative(CancelDialog);
    if (!Cancel || !M->Defer(Value(Cancel), Value(&Self), {}))
        return false;
    P->Open = true;
    return true;
}

// A text field of a file type filter: its own property, read through a getter if it is one (an
// exception there counts as no field), then converted to text (an exception there leaves the call).
// Nothing when missing, empty or thrown.
enum class FieldResult { Text, Missing, Thrown };
FieldResult FilterField(Realm& R, Object& Filter, std::string_view Name, bool Required)
{
    Interpreter* M = MachineOf(R);
    if (!Filter.FindOwn(Name))
        return Required ? FieldResult::Missing : FieldResult::Text;
    const Value V = R.Get(Filter, Name);
    if (M && M->Throwing()) {
        M->DropException();
        return FieldResult::Missing;
    }
    if (!Required && V.IsUndefined())
        return FieldResult::Text;
    const std::string S = ToString(R, V);
    if (M && M->Throwing())
        return FieldResult::Thrown;
    return S.empty() && Required ? FieldResult::Missing : FieldResult::Text;
}

// browse's type list: none, or a non-empty array of objects each with a description and an
// extension of its own (macType optional). False for anything else, nothing when an exception
// is on its way out.
std::optional<bool> ValidTypes(CallArgs& A)
{
    if (A.Count() == 0)
        return true;
    auto* List = dynamic_cast<ArrayObject*>(A[0].ObjectOrNull());
    if (!List || List->Length() == 0)
        return false;
    for (uint32_t I = 0; I < List->Length(); ++I) {
        Object* Filter = A.R.Get(*List, std::to_string(I)).ObjectOrNull();
        if (!Filter)
            return false;
        for (const auto& [Name, Required] :
             {std::pair{"description", true}, std::pair{"extension", true}, std::pair{"macType", false}}) {
            const FieldResult F = FilterField(A.R, *Filter, Name, Required);
            if (F == FieldResult::Thrown)
                return std::nullopt;
            if (F == FieldResult::Missing)
                return false;
        }
    }
    return true;
}

Value Browse(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return Value(false);
    const std::optional<bool> Valid = ValidTypes(A);
    if (!Valid)
        return Value();
    return Value(*Valid && OpenDialog(A.R, *Self));
}

// download(url[, defaultName]): a save dialog for a URL with a scheme.
Value Download(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || A.Count() == 0)
        return Value(false);
    const std::string Url = ToString(A.R, A[0]);
    if (Url.find("://") == std::string::npos)
        return Value(false);
    return Value(OpenDialog(A.R, *Self));
}

// upload(url): there is no selected file to send.
Value Upload(CallArgs&) { return Value(false); }
Value Cancel(CallArgs&) { return Value(); }

void Define(Realm& R, Object& Package, const char* Name, std::initializer_list<std::pair<const char*, NativeFn>> Methods)
{
    FunctionObject* C = R.NewNative(Construct);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    Package.Define(Name, Value(C), PropFlag::DontEnum);
    for (const auto& [MethodName, F] : Methods)
        R.DefineMethod(*Proto, MethodName, F);
}

void MakeFileReference(Realm& R)
{
    Object& Net = R.Package("flash.net");
    Define(R, Net, "FileReference", {{"browse", Browse}, {"download", Download}, {"upload", Upload}, {"cancel", Cancel}});
    Define(R, Net, "FileReferenceList", {{"browse", Browse}});
}

}  // namespace

void InstallFileReference(Realm& R) { R.AddToPackages(MakeFileReference); }

}  // namespace swf::avm1
