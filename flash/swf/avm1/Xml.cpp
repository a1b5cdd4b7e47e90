// XML and XMLNode: a tree of element (1) and text (3) nodes. A node keeps its children in order,
// its parent and an attributes object; childNodes is an array the node rewrites whenever its
// children change, so a script holding it sees the change. An XML object is the document node
// (an element without a name) with parseXML, the factories and the load state. Parsing and
// printing walk the tree with explicit stacks, so no depth of nesting reaches the C++ stack.
// load and sendAndLoad ask the movie's host for a file, whose text comes back through DeliverLoadedText.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins.h"
#include "Interpreter.h"
#include "Operators.h"
#include "Realm.h"
#include "Utf8.h"
#include "Work.h"
#include "XmlText.h"

namespace swf::avm1 {

// Escapes byte by byte. The bytes of multi-byte UTF-8 sequences are all 0x80 or above and pass
// through unchanged. All five characters with named entities are escaped, the same set Unescape
// turns back.
void AppendXmlEscaped(std::string& Out, std::string_view S)
{
    for (char C : S) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        case '\'': Out += "&apos;"; break;
        default: Out += C;
        }
    }
}

namespace {

// The nodeType numbers scripts read for elements and text. The XMLNode constructor may store any
// other number, which prints like text.
constexpr int ElementNode = 1;
constexpr int TextNode = 3;

// One class serves both XML documents and XMLNode nodes. Children is the list every operation
// works on, and ChildArray is the script-visible childNodes mirror that SyncChildArray rewrites.
// Parent must agree with the parent's Children, and Insert and Detach keep both sides.
class XmlNode : public Object {
public:
    explicit XmlNode(Heap& H) : Object(H) {}

    int Type = ElementNode;
    Value Name;        // a string, or null
    Value NodeValue;   // a string, or null
    XmlNode* Parent = nullptr;
    std::vector<XmlNode*> Children;
    Object* Attributes = nullptr;
    ArrayObject* ChildArray = nullptr;
    // getBytesLoaded and getBytesTotal read these fields, not the _bytesLoaded and _bytesTotal
    // properties that loading also defines.
    Value BytesLoaded, BytesTotal;  // of the last load: undefined before one, then numbers

    void Trace(Tracer& T) override
    {
        // Marks the parent as well as the children, so holding any node of a tree keeps the whole
        // tree reachable. BytesLoaded and BytesTotal hold only numbers or undefined and are not
        // marked.
        T.Mark(Name);
        T.Mark(NodeValue);
        T.Mark(Parent);
        for (XmlNode* C : Children)
            T.Mark(C);
        T.Mark(Attributes);
        T.Mark(ChildArray);
        Object::Trace(T);
    }

    // A search through the children, charged: walking siblings costs their number.
    size_t IndexOf(const XmlNode* Child) const
    {
        Work::Charge(Children.size());
        for (size_t I = 0; I < Children.size(); ++I)
            if (Children[I] == Child)
                return I;
        return size_t(-1);
    }
};

// dynamic_cast gives nullptr for objects of other classes, and ObjectOrNull gives nullptr for
// primitives, so natives check the result before use.
XmlNode* AsNode(const Value& V) { return dynamic_cast<XmlNode*>(V.ObjectOrNull()); }
XmlNode* AsNode(Object& O) { return dynamic_cast<XmlNode*>(&O); }

// The prototype new nodes get: XMLNode.prototype as it is now.
Object* NodePrototype(Realm& R)
{
    // Looked up on every call through the global XMLNode, so replacing XMLNode or its prototype
    // affects only nodes made afterwards. Falls back to R.ObjectPrototype() when either lookup
    // gives no object.
    Object* Ctor = R.Get(*R.Global(), "XMLNode").ObjectOrNull();
    Object* P = Ctor ? R.Get(*Ctor, "prototype").ObjectOrNull() : nullptr;
    return P ? P : R.ObjectPrototype();
}

// Rewrites N.childNodes to hold its children.
void SyncChildArray(Realm& R, XmlNode& N)
{
    ArrayObject* A = N.ChildArray;
    if (!A)
        return;
    Work::Charge(N.Children.size());
    for (size_t I = 0; I < N.Children.size(); ++I)
        A->Define(std::to_string(I), Value(N.Children[I]));
    A->SetLength(R, uint32_t(N.Children.size()));
    // SetLength only removes elements beyond a shrinking length: remove those left by a script.
    const size_t Count = N.Children.size();
    // Deletes only properties whose index is at or beyond Count, so the elements just written
    // stay.
    A->DeleteWhere([&](const Property& P) {
        const int64_t I = ArrayObject::IndexOf(P.Name, 7);
        return I >= int64_t(Count);
    });
}

// A fresh node with its attributes object and childNodes array; nullptr when the heap is full.
XmlNode* NewNode(Realm& R, int Type, Object* Proto)
{
    XmlNode* N = R.GetHeap().New<XmlNode>();
    if (!N)
        return nullptr;
    N->SetProto(Proto);
    N->Type = Type;
    N->Name = Value(Null{});
    N->NodeValue = Value(Null{});
    N->Attributes = R.NewObject();
    N->ChildArray = R.NewArray();
    // When the attributes object or the array cannot be made, the node already allocated goes back
    // to no caller and nothing references it.
    if (!N->Attributes || !N->ChildArray)
        return nullptr;
    return N;
}

// Whether N is A or lies below it.
bool IsWithin(const XmlNode* N, const XmlNode* A)
{
    // Walks from N up through its parents, charging one unit per level, so the check costs work in
    // proportion to depth.
    for (const XmlNode* P = N; P; P = P->Parent) {
        Work::Charge(1);
        if (P == A)
            return true;
    }
    return false;
}

void Detach(Realm& R, XmlNode& Child)
{
    XmlNode* P = Child.Parent;
    if (!P)
        return;
    const size_t I = P->IndexOf(&Child);
    if (I != size_t(-1))
        P->Children.erase(P->Children.begin() + I);
    Child.Parent = nullptr;
    SyncChildArray(R, *P);
}

// Moves Child into Parent before Before (at the end when Before is null); false, changing nothing,
// when Child is a child of Parent already or that would make a node its own ancestor.
bool Insert(Realm& R, XmlNode& Parent, XmlNode& Child, XmlNode* Before)
{
    // The second test refuses to move a node under itself or its own descendant, which would make
    // a cycle. The first test means appending a node that is already in Parent leaves it where it
    // is.
    if (Child.Parent == &Parent || IsWithin(&Parent, &Child))
        return false;
    Detach(R, Child);
    size_t At = Parent.Children.size();
    if (Before) {
        At = Parent.IndexOf(Before);
        if (At == size_t(-1))
            return false;
    }
    // At is Before's position or the end, so Child lands just before Before. Parent's childNodes
    // is rewritten once, after the change.
    Parent.Children.insert(Parent.Children.begin() + At, &Child);
    Child.Parent = &Parent;
    SyncChildArray(R, Parent);
    return true;
}

// ---- Text ----

bool IsWhite(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Empty text counts as all white. Only ASCII space, tab, CR and LF count, so a run holding U+00A0
// is kept under ignoreWhite.
bool AllWhite(std::string_view S)
{
    for (char C : S)
        if (!IsWhite(C))
            return false;
    return true;
}

// The text of S with the five named entities and numeric references replaced; any other & stays.
std::string Unescape(std::string_view S)
{
    std::string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size();) {
        if (S[I] != '&') {
            Out += S[I++];
            continue;
        }
        // Only the 12 bytes after the ampersand are searched for the semicolon, so an ampersand
        // whose semicolon lies farther away stays literal.
        const size_t Semi = S.substr(0, std::min(S.size(), I + 13)).find(';', I + 1);  // entities are short
        if (Semi != std::string_view::npos) {
            std::string_view E = S.substr(I + 1, Semi - I - 1);
            static constexpr struct {
                std::string_view Name;
                char C;
            } Named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool Done = false;
            for (const auto& N : Named)
                if (E == N.Name) {
                    Out += N.C;
                    Done = true;
                }
            // A numeric reference is "#" with decimal digits, or "#x"/"#X" with hex digits. K <
            // E.size() requires a digit after the marker, so "&#;" and "&#x;" stay literal.
            if (!Done && E.size() >= 2 && E[0] == '#') {
                uint32_t Code = 0;
                const bool Hex = E[1] == 'x' || E[1] == 'X';
                size_t K = Hex ? 2 : 1;
                bool Ok = K < E.size();
                for (; Ok && K < E.size(); ++K) {
                    const char C = E[K];
                    int D = -1;
                    if (C >= '0' && C <= '9')
                        D = C - '0';
                    else if (Hex && C >= 'a' && C <= 'f')
                        D = C - 'a' + 10;
                    else if (Hex && C >= 'A' && C <= 'F')
                        D = C - 'A' + 10;
                    // Once Code passes 0x10FFFF, the next digit fails this check instead of being
                    // added, so a long run of digits cannot overflow: the largest value ever
                    // multiplied is 0x10FFFF.
                    if (D < 0 || Code > 0x10FFFF)
                        Ok = false;
                    else
                        Code = Code * (Hex ? 16 : 10) + uint32_t(D);
                }
                // Zero and values past 0x10FFFF are refused, so "&#0;" and "&#x110000;" stay as
                // written.
                if (Ok && Code > 0 && Code <= 0x10FFFF) {
                    utf8::Append(Out, char32_t(Code));
                    Done = true;
                }
            }
            if (Done) {
                I = Semi + 1;
                continue;
            }
        }
        // An ampersand that starts no entity is copied alone, and scanning resumes at the next
        // byte: "&&amp;" gives "&&".
        Out += S[I++];
    }
    return Out;
}

// ---- Printing ----

// The attributes in for..in order: the parser makes them last first, so a parsed element prints
// them in the order of its source.
void AppendOpenTag(Realm& R, std::string& Out, XmlNode& N)
{
    Out += '<';
    // The element name is written as stored, unescaped; only attribute values go through
    // AppendXmlEscaped.
    Out += ToString(R, N.Name);
    if (N.Attributes) {
        for (const std::string& Name : R.ForInNames(*N.Attributes)) {
            Out += ' ';
            Out += Name;
            Out += "=\"";
            AppendXmlEscaped(Out, ToString(R, R.Get(*N.Attributes, Name)));
            Out += '"';
        }
    }
}

std::string NodeText(Realm& R, XmlNode& Root)
{
    // Prints depth first without recursion; each Frame is a node and the index of its next child.
    // Opened records whether the top frame's text or start tag is already written, and it is reset
    // whenever a child is pushed.
    std::string Out;
    struct Frame {
        XmlNode* N;
        size_t Next;  // the child to print next
    };
    std::vector<Frame> Stack{{&Root, 0}};
    bool Opened = false;
    while (!Stack.empty()) {
        Frame& F = Stack.back();
        XmlNode& N = *F.N;
        // An element whose name is null or undefined, as a document node's is, prints only its
        // children, with no tags around them.
        const bool Named = N.Type == ElementNode && !N.Name.IsNull() && !N.Name.IsUndefined();
        if (F.Next == 0 && !Opened) {
            Opened = true;
            Work::Charge(64);
            if (N.Type != ElementNode) {
                if (!N.NodeValue.IsNull() && !N.NodeValue.IsUndefined())
                    AppendXmlEscaped(Out, ToString(R, N.NodeValue));
                Stack.pop_back();
                continue;
            }
            if (Named) {
                AppendOpenTag(R, Out, N);
                if (N.Children.empty()) {
                    Out += " />";
                    Stack.pop_back();
                    continue;
                }
                Out += '>';
            }
        }
        // Once work is spent or the text passes the realm's string length limit, the remaining
        // children are skipped. Every open element still gets its end tag, so text cut short stays
        // balanced.
        if (F.Next < N.Children.size() && !(Work::Spent() || !R.CheckStringLength(Out.size()))) {
            // Next is advanced before push_back, which may reallocate the stack and leave F
            // dangling.
            XmlNode* C = N.Children[F.Next++];
            Stack.push_back({C, 0});
            Opened = false;
            continue;
        }
        if (Named) {
            Out += "</";
            Out += ToString(R, N.Name);
            Out += '>';
        }
        Stack.pop_back();
    }
    return Out;
}

// ---- Parsing ----

enum Status {
    Ok = 0,
    CdataUnterminated = -2,
    DeclUnterminated = -3,
    DoctypeUnterminated = -4,
    CommentUnterminated = -5,
    ElementMalformed = -6,
    OutOfMemory = -7,
    AttributeUnterminated = -8,
    StartTagUnmatched = -9,
    EndTagUnmatched = -10,
};

// A name ends at white space, '/', '>' or '=': in "<a/>" the name is "a".
bool IsNameEnd(char C) { return IsWhite(C) || C == '/' || C == '>' || C == '='; }

// Parses Text into Doc's children (after those it has); the status.
int Parse(Realm& R, XmlNode& Doc, std::string_view Text, bool IgnoreWhite)
{
    Work::Charge(Text.size());
    Object* Proto = NodePrototype(R);
    // When the document has no idMap object, id attributes are not recorded.
    Object* Ids = R.Get(Doc, "idMap").ObjectOrNull();
    // Open holds the elements awaiting end tags, with Doc at the bottom. childNodes arrays are
    // rewritten once at the end for the nodes in Touched, not once per child added.
    std::vector<XmlNode*> Open{&Doc};
    std::vector<XmlNode*> Touched{&Doc};  // nodes whose childNodes need writing
    int Result = Ok;
    std::string XmlDecl;  // the declarations met, one after the other
    auto Add = [&](XmlNode* N) {
        XmlNode* P = Open.back();
        P->Children.push_back(N);
        N->Parent = P;
    };
    auto AddText = [&](std::string S) {
        XmlNode* T = NewNode(R, TextNode, Proto);
        if (!T)
            return false;
        T->NodeValue = Value(std::move(S));
        Add(T);
        return true;
    };
    size_t I = 0;
    const size_t End = Text.size();
    auto Starts = [&](std::string_view S) { return Text.substr(I, S.size()) == S; };
    while (I < End && Result == Ok) {
        // Whichever limit the meter reaches (budget, deadline or memory), it is reported as
        // OutOfMemory.
        if (Work::Spent()) {
            Result = OutOfMemory;
            break;
        }
        if (Text[I] != '<') {
            size_t Stop = Text.find('<', I);
            if (Stop == std::string_view::npos)
                Stop = End;
            std::string_view Raw = Text.substr(I, Stop - I);
            I = Stop;
            // Text runs to the next '<' or the end. Under ignoreWhite, a run of nothing but white
            // space makes no node; otherwise its entities are replaced and a text node is added.
            if (IgnoreWhite && AllWhite(Raw))
                continue;
            if (!AddText(Unescape(Raw)))
                Result = OutOfMemory;
            continue;
        }
        // These tests run in this order because "<!--" and "<![CDATA[" also start with "<!" and
        // must be caught before the declaration case. A comment makes no node.
        if (Starts("<!--")) {
            const size_t Close = Text.find("-->", I + 4);
            if (Close == std::string_view::npos) {
                Result = CommentUnterminated;
                break;
            }
            I = Close + 3;
            continue;
        }
        if (Starts("<![CDATA[")) {
            const size_t Close = Text.find("]]>", I + 9);
            if (Close == std::string_view::npos) {
                Result = CdataUnterminated;
                break;
            }
            // CDATA content is kept byte for byte, with no entity replacement. It is added even
            // under ignoreWhite when it is all white space.
            if (!AddText(std::string(Text.substr(I + 9, Close - I - 9))))
                Result = OutOfMemory;
            I = Close + 3;
            continue;
        }
        if (Starts("<?")) {
            const size_t Close = Text.find("?>", I + 2);
            if (Close == std::string_view::npos) {
                Result = DeclUnterminated;
                break;
            }
            std::string_view Decl = Text.substr(I, Close + 2 - I);
            // Only declarations starting "<?xml" are kept, appended one after another into
            // xmlDecl; other processing instructions are dropped.
            if (Decl.substr(0, 5) == "<?xml")
                XmlDecl.append(Decl);
            I = Close + 2;
            continue;
        }
        if (Starts("<!")) {
            // A document type declaration, with an internal subset in brackets.
            size_t K = I + 2;
            int Depth = 0;
            // Brackets track the internal subset, so a '>' inside it does not end the declaration:
            // "<!DOCTYPE a [<!ENTITY b 'c'>]>" ends at its last '>'.
            for (; K < End; ++K) {
                if (Text[K] == '[')
                    ++Depth;
                else if (Text[K] == ']' && Depth > 0)
                    --Depth;
                else if (Text[K] == '>' && Depth == 0)
                    break;
            }
            if (K >= End) {
                Result = DoctypeUnterminated;
                break;
            }
            std::string_view Decl = Text.substr(I, K + 1 - I);
            if (Decl.substr(0, 9) == "<!DOCTYPE")
                R.Put(Doc, "docTypeDecl", Value(Decl));
            I = K + 1;
            continue;
        }
        if (Starts("</")) {
            const size_t Close = Text.find('>', I + 2);
            if (Close == std::string_view::npos) {
                Result = ElementMalformed;
                break;
            }
            std::string_view Name = Text.substr(I + 2, Close - I - 2);
            while (!Name.empty() && IsWhite(Name.back()))
                Name.remove_suffix(1);
            XmlNode* Top = Open.back();
            // Open.size() == 1 means only the document is open, so the end tag matches nothing.
            // Trailing white space is dropped but leading white space is not, so "</ a>" does not
            // close "a".
            if (Open.size() == 1 || !Top->Name.IsString() || Top->Name.AsString() != Name) {
                Result = EndTagUnmatched;
                break;
            }
            Open.pop_back();
            I = Close + 1;
            continue;
        }
        // A start tag.
        size_t K = I + 1;
        while (K < End && !IsNameEnd(Text[K]))
            ++K;
        // K == I + 1 means no name follows '<', as in "<>" or "< a". K >= End means the text ends
        // inside the name.
        if (K == I + 1 || K >= End) {
            Result = ElementMalformed;
            break;
        }
        // The element is made before its attributes are read; if the tag turns out malformed, it
        // is never added to the tree.
        XmlNode* E = NewNode(R, ElementNode, Proto);
        if (!E) {
            Result = OutOfMemory;
            break;
        }
        E->Name = Value(Text.substr(I + 1, K - I - 1));
        bool Closed = false, Empty = false;
        std::vector<std::pair<std::string_view, std::string>> Attrs;
        // Each pass skips white space, then ends the tag on '>' or "/>" or reads name = quoted
        // value. Either quote may open a value, which ends at the next quote of the same kind.
        while (Result == Ok) {
            while (K < End && IsWhite(Text[K]))
                ++K;
            if (K >= End) {
                Result = ElementMalformed;
                break;
            }
            if (Text[K] == '>') {
                ++K;
                Closed = true;
                break;
            }
            if (Text[K] == '/') {
                if (K + 1 < End && Text[K + 1] == '>') {
                    K += 2;
                    Closed = Empty = true;
                } else {
                    Result = ElementMalformed;
                }
                break;
            }
            const size_t NameStart = K;
            while (K < End && !IsNameEnd(Text[K]))
                ++K;
            std::string_view AttrName = Text.substr(NameStart, K - NameStart);
            while (K < End && IsWhite(Text[K]))
                ++K;
            // An attribute without '=' and a quoted value, as in "<a b>", makes the tag malformed.
            if (AttrName.empty() || K >= End || Text[K] != '=') {
                Result = ElementMalformed;
                break;
            }
            ++K;
            while (K < End && IsWhite(Text[K]))
                ++K;
            if (K >= End || (Text[K] != '"' && Text[K] != '\'')) {
                Result = ElementMalformed;
                break;
            }
            const size_t Close = Text.find(Text[K], K + 1);
            if (Close == std::string_view::npos) {
                Result = AttributeUnterminated;
                break;
            }
            Attrs.emplace_back(AttrName, Unescape(Text.substr(K + 1, Close - K - 1)));
            K = Close + 1;
        }
        // Not closed means Result already holds the error; parsing stops with what was built so
        // far.
        if (!Closed)
            break;
        // Putting in reverse makes the first occurrence of a repeated name the last Put: for b="1"
        // b="2" the attribute ends as "1".
        for (auto It = Attrs.rbegin(); It != Attrs.rend(); ++It)
            R.Put(*E->Attributes, It->first, Value(std::move(It->second)));
        Add(E);
        if (Ids)
            if (const Property* Id = E->Attributes->FindOwn("id"))
                R.Put(*Ids, ToString(R, Id->Data), Value(E));
        I = K;
        if (!Empty) {
            Open.push_back(E);
            Touched.push_back(E);
        }
    }
    // Elements still open at the end make the status StartTagUnmatched. As with every error, the
    // nodes built so far stay in the tree.
    if (Result == Ok && Open.size() > 1)
        Result = StartTagUnmatched;
    // xmlDecl is written only when a declaration was found; otherwise any earlier value stays.
    if (!XmlDecl.empty())
        R.Put(Doc, "xmlDecl", Value(std::move(XmlDecl)));
    for (XmlNode* N : Touched)
        SyncChildArray(R, *N);
    return Result;
}

// ---- XMLNode ----

Value NodeConstruct(CallArgs& A)
{
    // Called without new, it makes nothing and returns undefined. The first argument, as an
    // integer, becomes the type, so new XMLNode(3, "hi") makes a text node whose nodeValue is
    // "hi".
    if (!A.Construct)
        return Value();
    Object* Self = A.This.ObjectOrNull();
    XmlNode* N = NewNode(A.R, ToInt32(A.R, A[0]), Self ? Self->Proto() : nullptr);
    if (!N)
        return Value();
    if (A.Count() >= 2) {
        if (N->Type == ElementNode)
            N->Name = Value(ToString(A.R, A[1]));
        else
            N->NodeValue = Value(ToString(A.R, A[1]));
    }
    return Value(N);
}

Value Sibling(Realm&, XmlNode& N, int Step)
{
    if (!N.Parent)
        return Value(Null{});
    const size_t I = N.Parent->IndexOf(&N);
    if (I == size_t(-1))
        return Value(Null{});
    // For the first child and Step -1, J wraps to the largest size_t and fails the bound, giving
    // null.
    const size_t J = I + size_t(Step);
    return J < N.Parent->Children.size() ? Value(N.Parent->Children[J]) : Value(Null{});
}

// The name's parts around its first colon.
std::string_view PrefixOf(std::string_view Name)
{
    // For "a:b:c" the prefix is "a" and LocalNameOf gives "b:c". With no colon, the prefix is the
    // empty string and the local name is the whole name.
    const size_t C = Name.find(':');
    return C == std::string_view::npos ? std::string_view() : Name.substr(0, C);
}

std::string_view LocalNameOf(std::string_view Name)
{
    const size_t C = Name.find(':');
    return C == std::string_view::npos ? Name : Name.substr(C + 1);
}

// An attribute whose name starts with xmlns declares a namespace: for the prefix after "xmlns:",
// or for no prefix when no colon follows. False for other attributes.
bool DeclaredPrefix(std::string_view Attr, std::string_view& Prefix)
{
    if (Attr.substr(0, 5) != "xmlns")
        return false;
    Prefix = Attr.size() > 5 && Attr[5] == ':' ? Attr.substr(6) : std::string_view();
    return true;
}

// The first declaration, on N or the nearest ancestor having one, matching: the declared prefix
// equal to Prefix (ByUri false) or the declared URI equal to Uri; the URI or the prefix, or null.
Value FindDeclaration(Realm& R, XmlNode& N, std::string_view Wanted, bool ByUri)
{
    for (XmlNode* P = &N; P; P = P->Parent) {
        // Text nodes and nodes without attributes are passed over on the way up; hidden attributes
        // are not declarations.
        if (!P->Attributes || P->Type != ElementNode)
            continue;
        const std::vector<Property>& Attrs = P->Attributes->OwnProperties();
        for (auto It = Attrs.rbegin(); It != Attrs.rend(); ++It) {  // newest first, as for..in
            const Property& A = *It;
            std::string_view Prefix;
            if (P->Attributes->Hidden(A) || !DeclaredPrefix(A.Name, Prefix))
                continue;
            if (!ByUri && Prefix == Wanted)
                return R.Get(*P->Attributes, A.Name);
            // By URI, the attribute's value is compared as a string. The prefix returned is empty
            // for a plain xmlns declaration.
            if (ByUri && ToString(R, R.Get(*P->Attributes, A.Name)) == Wanted)
                return Value(Prefix);
        }
    }
    return Value(Null{});
}

Value NamespaceFor(Realm& R, XmlNode& N, std::string_view Prefix) { return FindDeclaration(R, N, Prefix, false); }
Value PrefixFor(Realm& R, XmlNode& N, const std::string& Uri) { return FindDeclaration(R, N, Uri, true); }

template <Value (*F)(Realm&, XmlNode&)>
Value NodeGet(Realm& R, Object& O)
{
    XmlNode* N = AsNode(O);
    return N ? F(R, *N) : Value();
}

Value GetNodeType(Realm&, XmlNode& N) { return Value(N.Type); }
Value GetNodeName(Realm&, XmlNode& N) { return N.Name; }
Value GetNodeValue(Realm&, XmlNode& N) { return N.NodeValue; }
Value GetAttributes(Realm&, XmlNode& N) { return Value(N.Attributes); }
Value GetChildNodes(Realm&, XmlNode& N) { return Value(N.ChildArray); }
Value GetParentNode(Realm&, XmlNode& N) { return Value(N.Parent); }
Value GetFirstChild(Realm&, XmlNode& N) { return N.Children.empty() ? Value(Null{}) : Value(N.Children.front()); }
Value GetLastChild(Realm&, XmlNode& N) { return N.Children.empty() ? Value(Null{}) : Value(N.Children.back()); }
Value GetNextSibling(Realm& R, XmlNode& N) { return Sibling(R, N, 1); }
Value GetPreviousSibling(Realm& R, XmlNode& N) { return Sibling(R, N, -1); }
Value GetPrefix(Realm&, XmlNode& N)
{
    return N.Name.IsString() ? Value(PrefixOf(N.Name.AsString())) : Value(Null{});
}
Value GetLocalName(Realm&, XmlNode& N)
{
    return N.Name.IsString() ? Value(LocalNameOf(N.Name.AsString())) : Value(Null{});
}
Value GetNamespaceUri(Realm& R, XmlNode& N)
{
    if (!N.Name.IsString())
        return Value(Null{});
    return NamespaceFor(R, N, PrefixOf(N.Name.AsString()));
}

// Assigning undefined leaves the name or value as it is.
void SetNodeName(Realm& R, Object& O, const Value& V)
{
    if (XmlNode* N = AsNode(O); N && !V.IsUndefined())
        N->Name = V.IsNull() ? Value(Null{}) : Value(ToString(R, V));
}

void SetNodeValue(Realm& R, Object& O, const Value& V)
{
    if (XmlNode* N = AsNode(O); N && !V.IsUndefined())
        N->NodeValue = V.IsNull() ? Value(Null{}) : Value(ToString(R, V));
}

XmlNode* ThisNode(CallArgs& A) { return AsNode(A.This); }

Value AppendChild(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    XmlNode* C = AsNode(A[0]);
    if (N && C)
        Insert(A.R, *N, *C, nullptr);
    return Value();
}

Value InsertBefore(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    XmlNode* C = AsNode(A[0]);
    XmlNode* Before = AsNode(A[1]);
    // Before must be a child of this node at the time of the call; otherwise nothing happens.
    if (N && C && Before && Before->Parent == N)
        Insert(A.R, *N, *C, Before);
    return Value();
}

Value RemoveNode(CallArgs& A)
{
    if (XmlNode* N = ThisNode(A))
        Detach(A.R, *N);
    return Value();
}

Value HasChildNodes(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    return Value(N && !N->Children.empty());
}

// A copy of N (with its subtree when Deep): type, name, value and the attributes' values.
Value CloneNode(CallArgs& A)
{
    XmlNode* Root = ThisNode(A);
    if (!Root)
        return Value();
    // Copies take the current XMLNode prototype, not the source's, so a clone of an XML document
    // has XMLNode's prototype. Names and values share their text with the source. Visible
    // attributes are read through Get and defined with the same flags.
    const bool Deep = ToBoolean(A.R, A[0]);
    Realm& R = A.R;
    Object* Proto = NodePrototype(R);
    auto Copy = [&](XmlNode& From) -> XmlNode* {
        XmlNode* N = NewNode(R, From.Type, Proto);
        if (!N)
            return nullptr;
        N->Name = From.Name;
        N->NodeValue = From.NodeValue;
        if (From.Attributes)
            for (const Property& P : From.Attributes->OwnProperties())
                if (!From.Attributes->Hidden(P))
                    N->Attributes->Define(P.Name, R.Get(*From.Attributes, P.Name), P.Flags);
        return N;
    };
    XmlNode* Top = Copy(*Root);
    if (!Top)
        return Value();
    // Copies from an explicit stack. When work is spent, the pending nodes are left without copied
    // children; an allocation failure returns the copy made so far.
    if (Deep) {
        std::vector<std::pair<XmlNode*, XmlNode*>> Pending{{Root, Top}};
        while (!Pending.empty() && !Work::Spent()) {
            auto [From, To] = Pending.back();
            Pending.pop_back();
            for (XmlNode* C : From->Children) {
                XmlNode* D = Copy(*C);
                if (!D)
                    return Value(Top);
                To->Children.push_back(D);
                D->Parent = To;
                Pending.push_back({C, D});
            }
            SyncChildArray(R, *To);
        }
    }
    return Value(Top);
}

Value NodeToString(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    if (!N)
        return Value("");
    std::string Out;
    // A document node, an element with a null name, starts its text with its xmlDecl and then its
    // docTypeDecl properties, when they hold something.
    if (N->Type == ElementNode && N->Name.IsNull()) {
        for (const char* Decl : {"xmlDecl", "docTypeDecl"}) {
            Value D = A.R.Get(*N, Decl);
            if (!D.IsUndefined() && !D.IsNull())
                Out += ToString(A.R, D);
        }
    }
    Out += NodeText(A.R, *N);
    if (!A.R.CheckStringLength(Out.size()))
        return Value("");
    return Value(Out);
}

Value GetNamespaceForPrefix(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    if (!N)
        return Value();
    return NamespaceFor(A.R, *N, ToString(A.R, A[0]));
}

Value GetPrefixForNamespace(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    if (!N)
        return Value();
    return PrefixFor(A.R, *N, ToString(A.R, A[0]));
}

// ---- XML ----

Value XmlConstruct(CallArgs& A)
{
    if (!A.Construct)
        return Value();
    Object* Self = A.This.ObjectOrNull();
    XmlNode* Doc = NewNode(A.R, ElementNode, Self ? Self->Proto() : nullptr);
    if (!Doc)
        return Value();
    if (Object* Ids = A.R.NewObject())
        Doc->Define("idMap", Value(Ids));
    if (A.Count() >= 1 && !A[0].IsUndefined()) {
        Value Arg[] = {A[0]};
        // parseXML is called as a method, so a movie's override also runs for the constructor's
        // text.
        A.R.CallMethod(*Doc, "parseXML", Arg);
    }
    return Value(Doc);
}

Value ParseXml(CallArgs& A)
{
    XmlNode* Doc = ThisNode(A);
    if (!Doc)
        return Value();
    // The text is converted before the old children are detached. ignoreWhite is read through Get,
    // so a value on the document shadows the prototype default.
    const std::string Text = ToString(A.R, A[0]);
    for (XmlNode* C : Doc->Children)
        C->Parent = nullptr;
    Doc->Children.clear();
    const int Status = Parse(A.R, *Doc, Text, ToBoolean(A.R, A.R.Get(*Doc, "ignoreWhite")));
    A.R.Put(*Doc, "status", Value(Status));
    return Value();
}

Value CreateElement(CallArgs& A)
{
    XmlNode* N = NewNode(A.R, ElementNode, NodePrototype(A.R));
    if (!N)
        return Value();
    N->Name = Value(ToString(A.R, A[0]));
    return Value(N);
}

Value CreateTextNode(CallArgs& A)
{
    XmlNode* N = NewNode(A.R, TextNode, NodePrototype(A.R));
    if (!N)
        return Value();
    N->NodeValue = Value(ToString(A.R, A[0]));
    return Value(N);
}

Value GetBytesLoaded(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    return N ? N->BytesLoaded : Value();
}

Value GetBytesTotal(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    return N ? N->BytesTotal : Value();
}

// _bytesLoaded and _bytesTotal, which scripts cannot delete.
constexpr uint16_t ByteCountFlags = PropFlag::DontEnum | PropFlag::DontDelete;

// Asks the movie's host for Url's file for Target, whose text comes to Target.onData later
// (DeliverLoadedText); false when there is no host to ask.
bool RequestLoad(Realm& R, XmlNode& Target, const std::string& Url)
{
    // Only an Interpreter host can fetch files. Before asking, the counters go to 0 and undefined,
    // loaded to false, and the byte-count properties are defined afresh.
    auto* I = dynamic_cast<Interpreter*>(R.GetScriptHost());
    if (!I)
        return false;
    Target.BytesLoaded = Value(0);
    Target.BytesTotal = Value();
    R.Put(Target, "loaded", Value(false));
    Target.Define("_bytesLoaded", Value(0), ByteCountFlags);
    Target.Define("_bytesTotal", Value(), ByteCountFlags);
    UrlRequest Request;
    Request.Url = Url;
    Request.DataTarget = &Target;
    I->Host().GetUrl(Request);
    return true;
}

// load(url); false without a URL.
Value XmlLoad(CallArgs& A)
{
    XmlNode* N = ThisNode(A);
    if (!N || A.Count() == 0)
        return Value(false);
    return Value(RequestLoad(A.R, *N, ToString(A.R, A[0])));
}

// sendAndLoad(url, target): the reply goes to target. Nothing is sent: a file has no server to
// read the document, so the reply is the file itself.
Value XmlSendAndLoad(CallArgs& A)
{
    XmlNode* Target = AsNode(A[1]);
    // The receiver must be a node but is not read; only the target's state changes, and only the
    // target receives onData.
    if (!ThisNode(A) || !Target || A[0].IsUndefined())
        return Value(false);
    return Value(RequestLoad(A.R, *Target, ToString(A.R, A[0])));
}

// onData(text): parses it and reports onLoad(true); onLoad(false) when nothing came.
Value DefaultOnData(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    if (!O)
        return Value();
    // An undefined argument means the load failed: the tree stays as it was and onLoad gets false.
    // Parsing comes before loaded and onLoad, so onLoad sees the new tree and status.
    const bool Got = !A[0].IsUndefined();
    if (Got) {
        Value Arg[] = {A[0]};
        A.R.CallMethod(*O, "parseXML", Arg);
    }
    A.R.Put(*O, "loaded", Value(Got));
    Value Ok[] = {Value(Got)};
    A.R.CallMethod(*O, "onLoad", Ok);
    return Value();
}

Value Nothing(CallArgs&) { return Value(); }

FunctionObject* DefineClass(Realm& R, const char* Name, NativeFn Ctor, Object* Proto)
{
    // The constructor is defined on the global object, and the prototype links back through
    // constructor. Returns nullptr when either object is missing, including a Proto that NewObject
    // did not make.
    FunctionObject* C = R.DefineMethod(*R.Global(), Name, Ctor);
    if (!C || !Proto)
        return nullptr;
    // Assignable: a movie may replace XMLNode.prototype, and the nodes made later take the new one.
    C->Define("prototype", Value(Proto), PropFlag::DontEnum | PropFlag::DontDelete);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    return C;
}

}  // namespace

void DeliverLoadedText(Realm& R, Object& Target, const std::optional<std::string>& Text)
{
    // On success, both counts become the text's byte size; on failure, they keep the values
    // RequestLoad set. onData is called as a method, so a movie's own handler replaces parsing.
    if (Text) {
        const Value Size(double(Text->size()));
        if (XmlNode* N = AsNode(Target)) {
            N->BytesLoaded = Size;
            N->BytesTotal = Size;
        }
        Target.Define("_bytesLoaded", Size, ByteCountFlags);
        Target.Define("_bytesTotal", Size, ByteCountFlags);
    }
    Value Arg[] = {Text ? Value(*Text) : Value()};
    R.CallMethod(Target, "onData", Arg);
}

void InstallXml(Realm& R)
{
    // XMLNode is installed first because XML.prototype chains to XMLNode.prototype; if either
    // class cannot be made, the rest is skipped.
    Object* NodeProto = R.NewObject();
    if (!DefineClass(R, "XMLNode", NodeConstruct, NodeProto))
        return;

    // Static storage keeps the addresses given to DefineNative valid after InstallXml returns.
    // Only nodeName and nodeValue have setters.
    static constexpr NativeAccessor NodeType{NodeGet<GetNodeType>}, NodeName{NodeGet<GetNodeName>, SetNodeName},
        NodeValue{NodeGet<GetNodeValue>, SetNodeValue}, Attributes{NodeGet<GetAttributes>},
        ChildNodes{NodeGet<GetChildNodes>}, ParentNode{NodeGet<GetParentNode>}, FirstChild{NodeGet<GetFirstChild>},
        LastChild{NodeGet<GetLastChild>}, NextSibling{NodeGet<GetNextSibling>},
        PreviousSibling{NodeGet<GetPreviousSibling>}, Prefix{NodeGet<GetPrefix>}, LocalName{NodeGet<GetLocalName>},
        NamespaceUri{NodeGet<GetNamespaceUri>};
    const struct {
        const char* Name;
        const NativeAccessor* A;
    } Accessors[] = {
        {"nodeType", &NodeType},       {"nodeName", &NodeName},       {"nodeValue", &NodeValue},
        {"attributes", &Attributes},   {"childNodes", &ChildNodes},   {"parentNode", &ParentNode},
        {"firstChild", &FirstChild},   {"lastChild", &LastChild},     {"nextSibling", &NextSibling},
        {"previousSibling", &PreviousSibling}, {"prefix", &Prefix},   {"localName", &LocalName},
        {"namespaceURI", &NamespaceUri},
    };
    for (const auto& P : Accessors)
        NodeProto->DefineNative(P.Name, P.A);
    const struct {
        const char* Name;
        NativeFn F;
    } NodeMethods[] = {
        {"appendChild", AppendChild},   {"insertBefore", InsertBefore},
        {"removeNode", RemoveNode},     {"cloneNode", CloneNode},
        {"hasChildNodes", HasChildNodes}, {"toString", NodeToString},
        {"getNamespaceForPrefix", GetNamespaceForPrefix}, {"getPrefixForNamespace", GetPrefixForNamespace},
    };
    for (const auto& M : NodeMethods)
        R.DefineMethod(*NodeProto, M.Name, M.F);

    Object* XmlProto = R.NewObject();
    if (!XmlProto || !DefineClass(R, "XML", XmlConstruct, XmlProto))
        return;
    XmlProto->SetProto(NodeProto);
    const struct {
        const char* Name;
        NativeFn F;
    } XmlMethods[] = {
        {"parseXML", ParseXml},         {"createElement", CreateElement},
        {"createTextNode", CreateTextNode}, {"getBytesLoaded", GetBytesLoaded},
        {"getBytesTotal", GetBytesTotal}, {"onData", DefaultOnData},
        {"onLoad", Nothing},            {"addRequestHeader", Nothing},
        {"load", XmlLoad},              {"sendAndLoad", XmlSendAndLoad},
    };
    for (const auto& M : XmlMethods)
        R.DefineMethod(*XmlProto, M.Name, M.F);
    // Defaults on the prototype, hidden from for..in. ParseXml and DefaultOnData read and write
    // these names on the document itself through Get and Put.
    XmlProto->Define("contentType", Value("application/x-www-form-urlencoded"), PropFlag::DontEnum);
    XmlProto->Define("ignoreWhite", Value(false), PropFlag::DontEnum);
    XmlProto->Define("loaded", Value(), PropFlag::DontEnum);
    XmlProto->Define("status", Value(0), PropFlag::DontEnum);
}

}  // namespace swf::avm1
