# Framework pieces only the setup program and its uninstaller use; included from the top level.
#   vclvariant  TVariant (portable)
#   vclsetup    TRegistry, TJPEGImage, the graphic controls (TImage on a TGraphicForm) and
#               TBevelMemo (Windows)
add_library(vclvariant STATIC ${CMAKE_CURRENT_LIST_DIR}/Variants.cpp)
target_include_directories(vclvariant PUBLIC ${CMAKE_CURRENT_LIST_DIR})

if(TARNEL_WIN32)
    find_package(JPEG REQUIRED)
    add_library(vclsetup STATIC
        ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Jpeg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GraphicCtrls.cpp)
    target_include_directories(vclsetup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(vclsetup PUBLIC vclvariant vclwin advapi32 gdi32 PRIVATE JPEG::JPEG)
endif()
