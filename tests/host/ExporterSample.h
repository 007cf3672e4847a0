#pragma once
// An IFC4 model written the way exporters in use write them, beside the
// standard: a byte-order mark, a Windows path in FILE_NAME and in a value,
// \S\ with a quote, * for unset values, relating definitions given as lists
// (bare and typed) that mix property sets with quantities, one left unset,
// and links to records that the file lacks (#96 to #99).

inline constexpr char kExporterSample[] =
    "\xEF\xBB\xBFISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('ViewDefinition [ReferenceView_V1.2]'),'2;1');\n"
    "FILE_NAME('D:\\Proyectos\\2024\\Nave\\nave.ifc','2024-05-06T08:15:00',('Ingeniera'),"
    "('Estudio Art. \\S\\'' 3'),'Exporter 24.1','Exporter 24.1','');\n"
    "FILE_SCHEMA(('IFC4'));\n"
    "ENDSEC;\n"
    "DATA;\n"
    "#1=IFCPROJECT('2aB3cD4eF5gH6iJ7kL8mN9',*,'Nave industrial',$,$,$,$,$,$);\n"
    "#2=IFCSITE('2bB3cD4eF5gH6iJ7kL8mN9',*,'Solar',$,$,$,$,$,.ELEMENT.,$,$,$,$,$);\n"
    "#3=IFCBUILDING('2cB3cD4eF5gH6iJ7kL8mN9',*,'Nave',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
    "#4=IFCBUILDINGSTOREY('2dB3cD4eF5gH6iJ7kL8mN9',*,'Nivel 0',$,$,$,$,$,.ELEMENT.,0.);\n"
    "#10=IFCCOLUMN('1aB3cD4eF5gH6iJ7kL8mN9',*,'Pilar HEB-200',$,*,$,$,'C-01',.COLUMN.);\n"
    "#11=IFCBEAM('1bB3cD4eF5gH6iJ7kL8mN9',*,'Cercha \\S\\'' 4',$,*,$,$,'V-01',.BEAM.);\n"
    "#12=IFCWALL('1cB3cD4eF5gH6iJ7kL8mN9',*,'Muro de fachada',$,*,$,$,'M-01',.NOTDEFINED.);\n"
    "#13=IFCSLAB('1dB3cD4eF5gH6iJ7kL8mN9',*,'Solera',$,*,$,$,'S-01',.BASESLAB.);\n"
    "#20=IFCRELAGGREGATES('0aB3cD4eF5gH6iJ7kL8mN9',*,$,$,#1,(#2));\n"
    "#21=IFCRELAGGREGATES('0bB3cD4eF5gH6iJ7kL8mN9',*,$,$,#2,(#3));\n"
    "#22=IFCRELAGGREGATES('0cB3cD4eF5gH6iJ7kL8mN9',*,$,$,#3,(#4,#97));\n"
    "#23=IFCRELCONTAINEDINSPATIALSTRUCTURE('0dB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#10,#11,#12,#13),#4);\n"
    "#30=IFCPROPERTYSINGLEVALUE('LoadBearing',$,IFCBOOLEAN(.T.),$);\n"
    "#31=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('HEB-200'),$);\n"
    "#32=IFCPROPERTYSET('3aB3cD4eF5gH6iJ7kL8mN9',*,'Pset_ColumnCommon',$,(#30,#31));\n"
    "#33=IFCPROPERTYSINGLEVALUE('Plano',$,IFCLABEL('C:\\Planos\\E-01.dwg'),$);\n"
    "#34=IFCPROPERTYSINGLEVALUE('Revisado',*,IFCBOOLEAN(.F.),*);\n"
    "#35=IFCPROPERTYSET('3bB3cD4eF5gH6iJ7kL8mN9',*,'Inspecci\\X2\\00F3\\X0\\n',$,(#33,#34,#96));\n"
    "#36=IFCELEMENTQUANTITY('3cB3cD4eF5gH6iJ7kL8mN9',*,'Qto_ColumnBaseQuantities',$,$,(#37));\n"
    "#37=IFCQUANTITYLENGTH('Length',$,$,3000.,$);\n"
    "#40=IFCRELDEFINESBYPROPERTIES('4aB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#10,#11),(#32,#36,#35));\n"
    "#41=IFCRELDEFINESBYPROPERTIES('4bB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#12),IFCPROPERTYSETDEFINITIONSET((#35)));\n"
    "#42=IFCRELDEFINESBYPROPERTIES('4cB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#13,#98),#99);\n"
    "#43=IFCRELDEFINESBYPROPERTIES('4dB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#13),#36);\n"
    "#44=IFCRELDEFINESBYPROPERTIES('4eB3cD4eF5gH6iJ7kL8mN9',*,$,$,(#13),*);\n"
    "ENDSEC;\n"
    "END-ISO-10303-21;\n";
