// coretext.h: the Core Text type identifiers, under their own C names. Core Text objects are
// Core Foundation objects (instances of the internal class __NSCFType here); the plugin tells
// them apart by CFGetTypeID only.
#ifndef COCOA_CORETEXT_H
#define COCOA_CORETEXT_H

#include "cocoa/corefoundation.h"

extern "C" {

CFTypeID CTFontGetTypeID(void);
CFTypeID CTFontCollectionGetTypeID(void);
CFTypeID CTFrameGetTypeID(void);
CFTypeID CTFramesetterGetTypeID(void);
CFTypeID CTGlyphInfoGetTypeID(void);
CFTypeID CTLineGetTypeID(void);
CFTypeID CTParagraphStyleGetTypeID(void);
CFTypeID CTRunGetTypeID(void);
CFTypeID CTTypesetterGetTypeID(void);
CFTypeID CTRunDelegateGetTypeID(void);

}  // extern "C"

#endif  // COCOA_CORETEXT_H
