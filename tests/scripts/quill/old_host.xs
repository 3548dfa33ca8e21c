' On a host older than 2013.0 the plugin registers its global functions one by one and no
' module: the functions are still global names, the module and its Debugging are not there.
Print NSMakePointZVK(1, 2)
Print NSStringCompareZVK("a", "b", 0)
Print NSMakeRectZVK(0, 0, 2, 2).Width
Print QuillGlobalsZVK.Debugging
