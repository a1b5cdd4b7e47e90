#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

Value Parsed(Realm& R, const std::string& Text, bool IgnoreWhite = false)
{
    Value X = New(R, "XML");
    if (IgnoreWhite)
        R.Put(*X.AsObject(), "ignoreWhite", Value(true));
    Method(R, X, "parseXML", {Value(Text)});
    return X;
}

std::string Text(Realm& R, const Value& V) { return ToString(R, Method(R, V, "toString")); }

// parseXML reads elements, attributes, text with its entities, CDATA, comments and declarations;
// toString writes the tree back in Flash's form (empty elements as <a />, the five entities
// escaped in text and attribute values); status tells the first fault.
TEST(Avm1Xml, ParseToStringAndStatus)
{
    Realm R(8);
    struct Case {
        const char* In;
        const char* Out;
        int Status;
    } Cases[] = {
        {"<a><b>x</b><c></c></a>", "<a><b>x</b><c /></a>", 0},
        {"<a x=\"1\" y='2'/>", "<a x=\"1\" y=\"2\" />", 0},
        {"<t>I'm &amp; &lt;&#65;&#x42;</t>", "<t>I&apos;m &amp; &lt;AB</t>", 0},
        {"<t>A & &thing; B</t>", "<t>A &amp; &amp;thing; B</t>", 0},
        {"<a><![CDATA[<x>]]>y</a>", "<a>&lt;x&gt;y</a>", 0},
        {"<a><!-- c --></a>", "<a />", 0},
        {"<?xml version=\"1.0\"?><!DOCTYPE d><a/>", "<?xml version=\"1.0\"?><!DOCTYPE d><a />", 0},
        {"<a><b></a>", "<a><b /></a>", -10},
        {"<a><b>", "<a><b /></a>", -9},
        {"</a>", "", -10},
        {"<a><!-- x", "<a />", -5},
        {"<a><![CDATA[x", "<a />", -2},
        {"<?xml version", "", -3},
        {"<!DOCTYPE [ > ", "", -4},
        {"<a x=\"1></a>", "", -8},
        {"<a x></a>", "", -6},
    };
    for (const Case& C : Cases) {
        Value X = Parsed(R, C.In);
        EXPECT_EQ(Text(R, X), C.Out) << C.In;
        EXPECT_EQ(ToNumber(R, Prop(R, X, "status")), C.Status) << C.In;
    }
}

// Every cut of a document parses to a status of the documented range and prints.
TEST(Avm1Xml, EveryPrefixParses)
{
    Realm R(8);
    const std::string Doc = "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e 'x'>]><!-- c --><a k='&amp;' l=\"2\">"
                            "t&#x41;<![CDATA[<c>]]><b/></a>";
    for (size_t N = 0; N <= Doc.size(); ++N) {
        Value X = Parsed(R, Doc.substr(0, N));
        const double Status = ToNumber(R, Prop(R, X, "status"));
        EXPECT_TRUE(Status == 0 || (Status <= -2 && Status >= -10)) << N;
        Text(R, X);
    }
}

// ignoreWhite drops the text nodes that are only white space, and keeps the others whole.
TEST(Avm1Xml, IgnoreWhite)
{
    Realm R(8);
    const char* In = "<r>  <f> t </f>\n</r>";
    EXPECT_EQ(Text(R, Parsed(R, In, true)), "<r><f> t </f></r>");
    Value Kept = Parsed(R, In, false);
    EXPECT_EQ(Text(R, Kept), "<r>  <f> t </f>\n</r>");
    EXPECT_EQ(ToNumber(R, Prop(R, Prop(R, Prop(R, Kept, "firstChild"), "childNodes"), "length")), 3);
}

// Editing: appendChild and insertBefore move a node from its old parent, refuse to make a node its
// own ancestor, and keep childNodes (the same array) and the links in step; removeNode detaches;
// cloneNode copies the subtree only when deep.
TEST(Avm1Xml, NodeEditing)
{
    Realm R(8);
    Value X = Parsed(R, "<a><b /></a><c />");
    Value A = Prop(R, X, "firstChild");
    Value B = Prop(R, A, "firstChild");
    Value C = Prop(R, X, "lastChild");
    Value Kids = Prop(R, X, "childNodes");
    Method(R, X, "appendChild", {B});
    EXPECT_EQ(Text(R, X), "<a /><c /><b />");
    EXPECT_EQ(Strings(R, Kids), (std::vector<std::string>{"<a />", "<c />", "<b />"}));
    EXPECT_TRUE(StrictEquals(Prop(R, B, "previousSibling"), C));
    EXPECT_TRUE(Prop(R, B, "nextSibling").IsNull());

    Method(R, A, "appendChild", {C});
    EXPECT_EQ(Text(R, X), "<a><c /></a><b />");
    Method(R, X, "insertBefore", {C, A});
    EXPECT_EQ(Text(R, X), "<c /><a /><b />");
    Method(R, X, "insertBefore", {B, C});  // a child already: stays
    Method(R, X, "appendChild", {C});
    Method(R, B, "appendChild", {X});  // an ancestor: refused
    Method(R, B, "appendChild", {B});
    EXPECT_EQ(Text(R, X), "<c /><a /><b />");

    Method(R, A, "removeNode");
    EXPECT_TRUE(Prop(R, A, "parentNode").IsNull());
    EXPECT_EQ(Strings(R, Kids), (std::vector<std::string>{"<c />", "<b />"}));

    Value Tree = Parsed(R, "<p q=\"1\"><r>t</r></p>");
    Value P = Prop(R, Tree, "firstChild");
    EXPECT_EQ(Text(R, Method(R, P, "cloneNode", {Value(false)})), "<p q=\"1\" />");
    Value Deep = Method(R, P, "cloneNode", {Value(true)});
    EXPECT_EQ(Text(R, Deep), "<p q=\"1\"><r>t</r></p>");
    EXPECT_FALSE(StrictEquals(Prop(R, Deep, "firstChild"), Prop(R, P, "firstChild")));
    EXPECT_TRUE(Prop(R, Deep, "parentNode").IsNull());

    Value T = Method(R, X, "createTextNode", {Value("<&>")});
    Value E = Method(R, X, "createElement", {Value("e")});
    Method(R, E, "appendChild", {T});
    EXPECT_EQ(Text(R, E), "<e>&lt;&amp;&gt;</e>");
    EXPECT_EQ(ToNumber(R, Prop(R, T, "nodeType")), 3);
    EXPECT_TRUE(Prop(R, T, "nodeName").IsNull());
}

// Parsed attributes enumerate in source order; elements with an id go into the document's idMap,
// which later parses add to.
TEST(Avm1Xml, AttributesAndIdMap)
{
    Realm R(8);
    Value X = Parsed(R, "<a x=\"1\" y=\"2\" id=\"one\"/>");
    Object* Attrs = Prop(R, Prop(R, X, "firstChild"), "attributes").ObjectOrNull();
    ASSERT_TRUE(Attrs);
    EXPECT_EQ(R.ForInNames(*Attrs), (std::vector<std::string>{"x", "y", "id"}));
    Method(R, X, "parseXML", {Value("<b id=\"two\"/>")});
    Value Ids = Prop(R, X, "idMap");
    EXPECT_EQ(ToString(R, Prop(R, Ids, "one")), "<a x=\"1\" y=\"2\" id=\"one\" />");
    EXPECT_EQ(ToString(R, Prop(R, Ids, "two")), "<b id=\"two\" />");
}

// Namespaces: prefix and localName split the name; the URI comes from the nearest xmlns attribute.
TEST(Avm1Xml, Namespaces)
{
    Realm R(8);
    Value X = Parsed(R, "<a xmlns=\"u0\" xmlns:p=\"u1\"><p:b /></a>");
    Value B = Prop(R, Prop(R, X, "firstChild"), "firstChild");
    EXPECT_EQ(ToString(R, Prop(R, B, "prefix")), "p");
    EXPECT_EQ(ToString(R, Prop(R, B, "localName")), "b");
    EXPECT_EQ(ToString(R, Prop(R, B, "namespaceURI")), "u1");
    EXPECT_EQ(ToString(R, Method(R, B, "getNamespaceForPrefix", {Value("")})), "u0");
    EXPECT_EQ(ToString(R, Method(R, B, "getPrefixForNamespace", {Value("u1")})), "p");
    EXPECT_TRUE(Method(R, B, "getNamespaceForPrefix", {Value("q")}).IsNull());
}

// Loaded text goes through onData: the default one parses it and sets loaded; the byte counts
// are the text's size, and stay when a script deletes their properties. Nothing loaded: not loaded.
TEST(Avm1Xml, LoadedText)
{
    Realm R(8);
    Value X = New(R, "XML");
    EXPECT_TRUE(Method(R, X, "getBytesLoaded").IsUndefined());
    DeliverLoadedText(R, *X.AsObject(), std::string("<a>\xC3\xA9</a>"));
    EXPECT_EQ(Text(R, X), "<a>\xC3\xA9</a>");
    EXPECT_TRUE(ToBoolean(R, Prop(R, X, "loaded")));
    R.Delete(*X.AsObject(), "_bytesLoaded");
    EXPECT_EQ(ToNumber(R, Method(R, X, "getBytesLoaded")), 9);
    EXPECT_EQ(ToNumber(R, Method(R, X, "getBytesTotal")), 9);
    DeliverLoadedText(R, *X.AsObject(), std::nullopt);
    EXPECT_FALSE(ToBoolean(R, Prop(R, X, "loaded")));
}

// Nesting far deeper than the C++ stack allows parses, prints and collects.
TEST(Avm1Xml, DeepNesting)
{
    Realm R(8);
    constexpr int Depth = 100000;
    std::string In;
    for (int I = 0; I < Depth; ++I)
        In += "<a>";
    for (int I = 0; I < Depth; ++I)
        In += "</a>";
    Value X = Parsed(R, In);
    EXPECT_EQ(ToNumber(R, Prop(R, X, "status")), 0);
    EXPECT_EQ(ToString(R, Method(R, X, "toString")).size(), size_t(Depth - 1) * 7 + 5);
    R.Collect();
}

}  // namespace
