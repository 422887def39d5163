/* The interface-version tag that the host reads from a plug-in module: what
   mexVersion() returns in a shared-object module (mexversion.cpp), and entry 100 of
   the string table of a Windows module (windows/mexversion.rc).  Preprocessor text
   alone, so that the resource compiler reads it as well as C++. */
#ifndef KOLVAR_GATEWAYS_VERSION_TAG_HPP
#define KOLVAR_GATEWAYS_VERSION_TAG_HPP

#define KOLVAR_VERSION_TAG "MATLAB R11 native"

#endif
