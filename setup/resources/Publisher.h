// The publisher's contact details, shown in the wizard's publisher box and recorded in the
// uninstall entry. Reserved example addresses and a fictional 555 telephone number.
#pragma once

inline constexpr wchar_t PublisherWebAddress[] = L"http://www.example.com/";
inline constexpr wchar_t PublisherWebAndMail[] = L"网址：www.example.com  电子邮件：studio@example.org";
inline constexpr wchar_t PublisherPhoneAndPost[] = L"电话：(010) 555-0147  地址：北京市示例路1号";
