// The component tree and the registry of persistent classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes.h"

namespace {

// Records its deletion and the notifications it hears in a shared log. The other component is
// named by its Name, the part of it that lasts from insertion to the end of its deletion (an
// insertion is heard while it is still being constructed: unnamed).
class TLogged : public TComponent {
public:
    TLogged(TComponent* AOwner, std::string Tag, std::vector<std::string>& Log)
        : TComponent(AOwner), FTag(std::move(Tag)), FLog(Log)
    {
        SetName(FTag);
    }
    ~TLogged() override { FLog.push_back("free " + FTag); }

    TComponent* Watched = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        FLog.push_back(FTag + (Operation == TOperation::opInsert ? " +" : " -") + AComponent->Name());
        if (Operation == TOperation::opRemove && AComponent == Watched)
            Watched = nullptr;
    }

private:
    std::string FTag;
    std::vector<std::string>& FLog;
};

}  // namespace

TEST(Components, OwnerFreesItsComponentsLastInsertedFirst)
{
    std::vector<std::string> Log;
    auto* Owner = new TLogged(nullptr, "owner", Log);
    auto* A = new TLogged(Owner, "a", Log);
    auto* B = new TLogged(Owner, "b", Log);
    new TLogged(B, "b1", Log);  // a grandchild goes with its owner
    new TLogged(Owner, "c", Log);
    ASSERT_EQ(Owner->ComponentCount(), 3);
    EXPECT_EQ(Owner->Components(0), A);
    EXPECT_EQ(A->Owner(), Owner);
    Log.clear();
    delete Owner;
    // Last inserted first; a component's deletion takes its own components with it.
    const std::vector<std::string> Expected = {"free owner", "free c", "free b", "free b1", "free a"};
    std::vector<std::string> Frees;
    for (const auto& L : Log)
        if (L.rfind("free ", 0) == 0)
            Frees.push_back(L);
    EXPECT_EQ(Frees, Expected);
}

TEST(Components, ComponentFreedEarlyLeavesItsOwner)
{
    std::vector<std::string> Log;
    TLogged Owner(nullptr, "owner", Log);
    auto* A = new TLogged(&Owner, "a", Log);
    auto* B = new TLogged(&Owner, "b", Log);
    delete A;
    ASSERT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(Owner.Components(0), B);
    EXPECT_EQ(Log, (std::vector<std::string>{"owner +", "owner +", "free a", "owner -a"}));
    // Moving a component to another owner takes it out of the first list.
    TLogged Other(nullptr, "other", Log);
    Other.InsertComponent(B);
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(B->Owner(), &Other);
}

TEST(Components, FreeNotificationClearsReferencesBothWays)
{
    std::vector<std::string> Log;
    TLogged Holder(nullptr, "holder", Log);
    auto* Menu = new TLogged(nullptr, "menu", Log);
    Holder.Watched = Menu;
    Menu->FreeNotification(&Holder);
    delete Menu;
    EXPECT_EQ(Holder.Watched, nullptr);

    // Withdrawn notification: nothing is heard.
    auto* Menu2 = new TLogged(nullptr, "menu2", Log);
    Menu2->FreeNotification(&Holder);
    Menu2->RemoveFreeNotification(&Holder);
    Log.clear();
    delete Menu2;
    EXPECT_EQ(Log, (std::vector<std::string>{"free menu2"}));

    // The link goes both ways: the watcher deleted first is heard of by the one it watched,
    // and leaves no link behind (the sanitizer build sees a dangling one at Watched's end).
    auto* Watched = new TLogged(nullptr, "watched", Log);
    auto* Early = new TLogged(nullptr, "early", Log);
    Watched->FreeNotification(Early);
    Log.clear();
    delete Early;
    EXPECT_EQ(Log, (std::vector<std::string>{"free early", "watched -early"}));
    Log.clear();
    delete Watched;
    EXPECT_EQ(Log, (std::vector<std::string>{"free watched"}));
}

TEST(Components, NamesAreIdentifiersUniqueInTheOwner)
{
    TComponent Owner;
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    A->SetName("Button1");
    EXPECT_EQ(Owner.FindComponent("BUTTON1"), A);
    try {
        B->SetName("button1");
        FAIL() << "a second Button1 was accepted";
    } catch (const EComponentError& E) {
        EXPECT_STREQ(E.what(), "A component named button1 already exists");
    }
    EXPECT_THROW(B->SetName("1st"), EComponentError);
    EXPECT_THROW(B->SetName("a b"), EComponentError);
    B->SetName("_Second2");
    EXPECT_EQ(Owner.FindComponent("_second2"), B);
    EXPECT_EQ(Owner.FindComponent("none"), nullptr);
}

namespace {

class TAlpha : public TComponent {
public:
    using TComponent::TComponent;
};
const TClassInfo AlphaInfo = {"TAlpha", [](TComponent* O) -> TComponent* { return new TAlpha(O); }};
const TClassInfo OtherAlphaInfo = {"talpha", [](TComponent* O) -> TComponent* { return new TComponent(O); }};

}  // namespace

TEST(ClassRegistry, RegisterFindCreateAndWithdraw)
{
    EXPECT_EQ(GetClass("TAlpha"), nullptr);
    try {
        FindClass("TAlpha");
        FAIL() << "FindClass of an unregistered class";
    } catch (const EClassNotFound& E) {
        EXPECT_STREQ(E.what(), "Class TAlpha not found");
    }
    {
        TClassRegistration Registration(&AlphaInfo);
        RegisterClass(&AlphaInfo);  // the same class again is no error
        EXPECT_EQ(FindClass("talpha"), &AlphaInfo);
        try {
            RegisterClass(&OtherAlphaInfo);
            FAIL() << "a second class named TAlpha was accepted";
        } catch (const EFilerError& E) {
            EXPECT_STREQ(E.what(), "A class named talpha already exists");
        }
        TComponent Owner;
        TComponent* Made = FindClass("TAlpha")->Create(&Owner);
        EXPECT_NE(dynamic_cast<TAlpha*>(Made), nullptr);
        EXPECT_EQ(Made->Owner(), &Owner);
    }
    EXPECT_EQ(GetClass("TAlpha"), nullptr) << "the registration object withdraws the class";
    EXPECT_THROW(FindClass("TAlpha"), EClassNotFound);
}
