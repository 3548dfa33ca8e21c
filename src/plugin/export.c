/* The plugin library's own object file: everything else comes from quill_core. Kept so that
   the library target has a source of its own; the exported symbol lives in plugin/main.cpp. */
typedef int quill_export_unit;
