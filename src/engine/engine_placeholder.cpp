// The script engine lands here.
