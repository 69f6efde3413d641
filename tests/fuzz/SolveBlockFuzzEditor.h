#pragma once
// A solve block editor with its palette, statement factory and the framework's XML
// services, made once for a whole fuzz run.
#include "CQObjectLoadSave.h"
#include "CSolveBlockEditor.h"
#include "CSolveBlockStatementFactory.h"
#include "CSolveBlockStatementFactoryExplorer.h"
#include "CXmlUtils.h"
#include "FuzzSupport.h"

struct SolveBlockFuzzEditor
{
    CSolveBlockStatementFactory factory;
    CSolveBlockStatementFactoryExplorer palette;
    CXmlUtils xml;
    CQObjectLoadSave loadSave;
    CSolveBlockEditor editor;
    SolveBlockFuzzEditor()
    {
        palette.addFactory(&factory);
        editor.setStatementFactoryExplorer(&palette);
        editor.setXmlUtils(&xml);
        editor.setQObjectLoadSave(&loadSave);
    }
    static SolveBlockFuzzEditor* instance()
    {
        FuzzSupport::app();
        static SolveBlockFuzzEditor* editor = new SolveBlockFuzzEditor;
        return editor;
    }
};
